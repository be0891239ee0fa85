#include "main/nostart.h"

#include <cstdint>
#include <cstdio>

#include "base/globals.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/tone.h"
#include "console/transcript.h"
#include "console/view.h"
#include "dos/program.h"
#include "main/shownname.h"
#include "toolkit/drawwin.h"
#include "toolkit/getkey.h"

void NOSTART() {
    const std::string first = "Could not start " + ProgramStart.What + ":";
    if (!View.Terminal) std::fprintf(stderr, "ravlet: could not start %s: %s\n", ProgramStart.What.c_str(),
                                     ProgramStart.Why.c_str());

    // The colours in force stay for what follows.
    const int fg = Screen.Fg + (Screen.Blink ? 16 : 0), bg = Screen.Bg;
    ScreenSnapshot below;
    ScreenSave(below);
    Tone(500, 2 * BeepTicks);
    float explode = 15, shadow = 1;
    DRAWWIN(21, 4, 23, 77, 1, 15, 4, explode, shadow, "CANNOT START");
    SetColor(15, 4);
    Locate(21, 6);
    PutText(ShownName(first, 70));
    Locate(22, 6);
    PutText(ShownName(ProgramStart.Why, 70));
    Locate(23, 6);
    PutText("Press any key to continue.");
    // Without a terminal nobody sees the window before it is taken down, so
    // the transcript gets it now.
    if (!View.Terminal) TranscriptScreen();
    int16_t pollLimit = 0, keyLength = 0;
    std::string keyText;
    GETKEY(pollLimit, keyText, keyLength);
    // What follows (the prompt, the trap's line, the end) is drawn on the
    // screen as it was before the window.
    ScreenRestore(below);
    SetColor(fg, bg);
    ViewFlush();
}
