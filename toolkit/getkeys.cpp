#include "toolkit/getkeys.h"

#include <cctype>

#include "console/screen.h"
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

        if (KeyText == "\x1b") {
            FieldText = KeyText;
            return;
        }

        // Backspace. Columns only: left of the start can only be a later row
        // after the echo ran off the screen row, and there it is just a key.
        if (KeyText == "\b") {
            if (CursorCol() > StartCol) {
                KeyText = "";
                Locate(CursorRow(), CursorCol() - 1);
                PutText(" ");
                Locate(CursorRow(), CursorCol() - 1);
                if (!FieldText.empty()) FieldText.pop_back();
            } else if (CursorCol() == StartCol) {
                KeyText = "";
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
