/*
 * Builds the failure window's text from the shared ProgramStart, whose What and Why must be set
 * before the call.
 */
#include "main/nostart.h"

#include <cstdio>

#include "console/view.h"
#include "dos/program.h"
#include "main/lowwin.h"

void NOSTART() {
    const std::string first = "Could not start " + ProgramStart.What + ":";
    if (!View.Terminal) std::fprintf(stderr, "ravlet: could not start %s: %s\n", ProgramStart.What.c_str(),
                                     ProgramStart.Why.c_str());
    LOWWIN("CANNOT START", first, ProgramStart.Why, "Press any key to continue.");
}
