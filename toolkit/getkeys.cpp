#include "toolkit/getkeys.h"

#include <cctype>

#include "console/output.h"
#include "console/screen.h"
#include "console/signals.h"
#include "toolkit/getkey.h"

void GETKEYS(int16_t& MaxLength, std::string& FieldText) {
    FieldText = "";
    if (MaxLength == 0) MaxLength = 255;
    int StartCol = CursorCol();

    for (;;) {
        int16_t PollLimit = 0;
        std::string KeyText;
        int16_t KeyLength = 0;
        GETKEY(PollLimit, KeyText, KeyLength);
        if (StopAsked()) return;

        if (KeyText == "\x1b") {
            FieldText = KeyText;
            return;
        }

        // Backspace takes back the last character typed, on whichever row it
        // stands: a name that ran past the end of the screen row is erased
        // back across the wrap, and never gets a control character in it.
        if (KeyText == "\b") {
            KeyText = "";
            if (!FieldText.empty()) {
                int row = CursorRow(), col = CursorCol() - 1;
                if (col < 1) {
                    col = ScreenCols;
                    if (row > 1) --row;
                }
                Locate(row, col);
                PutText(" ");
                Locate(row, col);
                FieldText.pop_back();
            }
        }

        if (KeyText.size() > 1 && std::toupper((unsigned char)KeyText[0]) == 'F') {
            FieldText = KeyText;
            return;
        }

        // A full field drops keys without a sound.
        if (CursorCol() < StartCol + MaxLength && KeyText != "\r") {
            FieldText += KeyText;
            PutText(KeyText);
        }

        if (KeyText == "\r") return;
        if (CursorCol() > StartCol + MaxLength) return;
    }
}
