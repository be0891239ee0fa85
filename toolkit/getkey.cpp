#include "toolkit/getkey.h"

#include "console/keys.h"
#include "console/signals.h"

void GETKEY(int16_t& PollLimit, std::string& KeyText, int16_t& KeyLength) {
    KeyText = "";
    // A busy poll: the terminal's own poll waits briefly and redraws.
    for (long polls = 0; KeyText.empty() && !StopAsked(); ++polls) {
        if (PollLimit > 0 && polls >= PollLimit) return;
        KeyText = PollKey();
    }
    // A stop asked for meanwhile wins over a key that came with it.
    if (StopAsked()) {
        KeyText = "";
        return;
    }
    if (KeyText == "\x1b") return;

    KeyLength = (int16_t)KeyText.size();
    KeyText = KeyText.substr(KeyText.size() - 1);
    if (KeyLength != 2) return;

    // Only extended keys get names; a typed ";" stays ";".
    static const char* const FunctionKeys[] = {"F1", "F2", "F3", "F4", "F5",
                                               "F6", "F7", "F8", "F9", "F10"};
    unsigned char scan = (unsigned char)KeyText[0];
    if (scan >= 59 && scan <= 68) {
        KeyText = FunctionKeys[scan - 59];
    } else if (scan == 19) {
        KeyText = "@R";
    }
}
