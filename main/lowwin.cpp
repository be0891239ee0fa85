#include "main/lowwin.h"

#include <cstdint>

#include "base/globals.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/signals.h"
#include "console/tone.h"
#include "console/transcript.h"
#include "console/view.h"
#include "main/shownname.h"
#include "toolkit/drawwin.h"
#include "toolkit/getkey.h"

std::string LOWWIN(const std::string& title, const std::string& line1, const std::string& line2,
                   const std::string& line3) {
    const int fg = Screen.Fg + (Screen.Blink ? 16 : 0), bg = Screen.Bg;
    ScreenSnapshot below;
    ScreenSave(below);
    Tone(500, 2 * BeepTicks);
    if (StopAsked()) return "";
    float explode = 15, shadow = 1;
    DRAWWIN(21, 4, 23, 77, 1, 15, 4, explode, shadow, title);
    SetColor(15, 4);
    const std::string lines[] = {line1, line2, line3};
    for (int i = 0; i < 3; ++i) {
        Locate(21 + i, 6);
        PutText(ShownName(lines[i], 70));
    }
    if (!View.Terminal) TranscriptScreen();
    int16_t pollLimit = 0, keyLength = 0;
    std::string keyText;
    GETKEY(pollLimit, keyText, keyLength);
    if (StopAsked()) return "";  // the window stays on the last screen
    // What follows (the prompt, the trap's line, the end) is drawn on the
    // screen as it was before the window.
    ScreenRestore(below);
    SetColor(fg, bg);
    ViewFlush();
    return keyText;
}
