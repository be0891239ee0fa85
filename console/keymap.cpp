/*
 * Translates keys by cases and number ranges, with an empty string for a key that has no PC code.
 * PcKeyFromCurses looks key codes up in KeyCodeScanCode, which passes function keys on to
 * FunctionScanCode; 0 from either means no match. Characters go through code page 437 instead, and
 * PcAltKey works separately from the keyboard rows.
 */
#include "console/keymap.h"

#include "console/cp437.h"

static std::string Extended(int scanCode) {
    // The length is given because a plain "\0" literal would make an empty string.
    std::string key(1, '\0');
    key += (char)scanCode;
    return key;
}

// Scan codes of the function keys as terminals number them: F1-F12 plain,
// F13-F24 with Shift, F25-F36 with Ctrl, F49-F60 with Alt (xterm's scheme).
static int FunctionScanCode(int n) {
    if (n >= 1 && n <= 10) return 59 + n - 1;
    if (n == 11 || n == 12) return 133 + n - 11;
    if (n >= 13 && n <= 22) return 84 + n - 13;
    if (n == 23 || n == 24) return 135 + n - 23;
    if (n >= 25 && n <= 34) return 94 + n - 25;
    if (n == 35 || n == 36) return 137 + n - 35;
    // Alt+F4 arrives as 52 and gives 104 + 52 - 49 = 107; 37 to 48 match no range and give 0.
    if (n >= 49 && n <= 58) return 104 + n - 49;
    if (n == 59 || n == 60) return 139 + n - 59;
    return 0;
}

static int KeyCodeScanCode(int code) {
    using namespace CursesKey;
    switch (code) {
    case Up: return 72;
    case Down: return 80;
    case Left: return 75;
    case Right: return 77;
    case Home: case A1: return 71;
    case End: case C1: return 79;
    case PrevPage: case A3: return 73;
    case NextPage: case C3: return 81;
    case B2: return 76;
    case InsertChar: return 82;
    case DeleteChar: return 83;
    case BackTab: return 15;
    }
    if (code > F0 && code <= F(63)) return FunctionScanCode(code - F0);
    return 0;
}

// The flag is needed because the two number ranges overlap: 258 is Down as a key code but U+0102
// as a character.
std::string PcKeyFromCurses(int code, bool isKeyCode) {
    if (isKeyCode) {
        if (code == CursesKey::Backspace) return "\b";
        if (code == CursesKey::Enter) return "\r";
        int scan = KeyCodeScanCode(code);
        return scan ? Extended(scan) : "";
    }
    if (code == '\r' || code == '\n') return "\r";
    if (code == 127 || code == '\b') return "\b";
    // Must precede the ASCII case, which would return character 0 without a scan code.
    if (code == 0) return Extended(3);  // Ctrl+@, as the PC reports it
    if (code < 0x80) return std::string(1, (char)code);
    int pc = UnicodeToCp437((char32_t)code);
    if (pc < 0) return "";
    return std::string(1, (char)pc);
}

std::string PcAltKey(int ch) {
    // Alt scan codes follow the letters' places on the keyboard rows.
    static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const int firstScan[] = {16, 30, 44};
    if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
    // 'd' is third in the second row: 30 + 2 = 32.
    for (int r = 0; r < 3; ++r)
        for (int i = 0; rows[r][i]; ++i)
            if (rows[r][i] == ch) return Extended(firstScan[r] + i);
    return "";
}
