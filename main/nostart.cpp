#include "main/nostart.h"

#include <cstdint>
#include <cstdio>

#include "base/globals.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/tone.h"
#include "console/view.h"
#include "dos/program.h"
#include "toolkit/drawwin.h"
#include "toolkit/getkey.h"

// A text too long for the window is shown by its ends.
static std::string Fitted(const std::string& text, size_t width) {
    if (text.size() <= width) return text;
    size_t head = (width - 3) / 2;
    return text.substr(0, head) + "..." + text.substr(text.size() - (width - 3 - head));
}

void NOSTART() {
    const std::string first = "Could not start " + ProgramStart.What + ":";
    if (!View.Terminal) std::fprintf(stderr, "ravlet: could not start %s: %s\n", ProgramStart.What.c_str(),
                                     ProgramStart.Why.c_str());

    // The colours in force stay for what follows.
    const int fg = Screen.Fg + (Screen.Blink ? 16 : 0), bg = Screen.Bg;
    Tone(500, 2 * BeepTicks);
    float explode = 15, shadow = 1;
    DRAWWIN(21, 4, 23, 77, 1, 15, 4, explode, shadow, "CANNOT START");
    SetColor(15, 4);
    Locate(21, 6);
    PutText(Fitted(first, 70));
    Locate(22, 6);
    PutText(Fitted(ProgramStart.Why, 70));
    Locate(23, 6);
    PutText("Press any key to continue.");
    int16_t pollLimit = 0, keyLength = 0;
    std::string keyText;
    GETKEY(pollLimit, keyText, keyLength);
    SetColor(fg, bg);
}
