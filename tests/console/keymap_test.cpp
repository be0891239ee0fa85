/*
 * Tests the way from curses input to PC key strings. PcKeyFromCurses takes a code and a flag that
 * tells key codes from characters; PcAltKey takes the character pressed with Alt. Both answer with
 * an empty string when there is no key to pass on, and extended keys are compared with Ext of
 * their PC code.
 */
#include "console/keymap.h"

#include <gtest/gtest.h>

#include "support/keys.h"

namespace {

struct KeyCase {
    const char* Name;
    int Code;
    // A curses key code and a wide character can be the same number, so Code means nothing without
    // this flag.
    bool IsKeyCode;
    std::string Expected;
};

TEST(KeyMapTest, CursesKeysBecomePcKeyCodes) {
    using namespace CursesKey;
    // Function keys come in banks of twelve: F(13) is Shift+F1, F(25) Ctrl+F1. The PC codes run
    // from 59 for F1 to 68 for F10, then jump to 133 for F11. Characters above ASCII go from
    // Unicode to CP437, so 0xE9 becomes 0x82, while the control 0x85 gives nothing rather than the
    // CP437 letter with that number.
    const KeyCase cases[] = {
        {"letter", 'a', false, "a"},
        {"capital", 'K', false, "K"},
        {"digit", '7', false, "7"},
        {"CR", '\r', false, "\r"},
        {"LF", '\n', false, "\r"},
        {"keypad Enter", Enter, true, "\r"},
        {"DEL", 127, false, "\b"},
        {"BS", '\b', false, "\b"},
        {"curses Backspace", Backspace, true, "\b"},
        {"Escape", 27, false, "\x1b"},
        {"Ctrl+C", 3, false, "\x03"},
        {"Ctrl+S", 19, false, "\x13"},
        {"Ctrl+Q", 17, false, "\x11"},
        {"Ctrl+Z", 26, false, "\x1a"},
        {"Ctrl+@", 0, false, Ext(3)},
        {"F1", F(1), true, Ext(59)},
        {"F10", F(10), true, Ext(68)},
        {"F11", F(11), true, Ext(133)},
        {"Shift+F1", F(13), true, Ext(84)},
        {"Shift+F10", F(22), true, Ext(93)},
        {"Ctrl+F1", F(25), true, Ext(94)},
        {"Alt+F1", F(49), true, Ext(104)},
        {"Up", Up, true, Ext(72)},
        {"Down", Down, true, Ext(80)},
        {"Left", Left, true, Ext(75)},
        {"Right", Right, true, Ext(77)},
        {"Home", Home, true, Ext(71)},
        {"End", End, true, Ext(79)},
        {"Insert", InsertChar, true, Ext(82)},
        {"Delete", DeleteChar, true, Ext(83)},
        {"PgUp", PrevPage, true, Ext(73)},
        {"PgDn", NextPage, true, Ext(81)},
        {"keypad 7", A1, true, Ext(71)},
        {"keypad 5", B2, true, Ext(76)},
        {"keypad 3", C3, true, Ext(81)},
        {"Shift+Tab", BackTab, true, Ext(15)},
        {"resize is no key", Resize, true, ""},
        {"F40 has no PC key", F(40), true, ""},
        {"e acute", 0xE9, false, "\x82"},
        {"box corner", 0x2554, false, "\xC9"},
        {"no CP437 form", 0x20AC, false, ""},
        {"C1 control", 0x85, false, ""},
    };
    for (const KeyCase& k : cases) EXPECT_EQ(PcKeyFromCurses(k.Code, k.IsKeyCode), k.Expected) << k.Name;
}

TEST(KeyMapTest, AltWithALetterGivesItsScanCode) {
    // Scan codes follow the place on the keyboard, not the alphabet: q is 16 and p, nine keys on,
    // is 25. Case makes no difference, so r and R both give 19.
    const std::pair<int, int> cases[] = {{'r', 19}, {'R', 19}, {'q', 16}, {'p', 25}, {'a', 30},
                                         {'l', 38}, {'z', 44}, {'m', 50}, {'x', 45}};
    for (auto [ch, scan] : cases) EXPECT_EQ(PcAltKey(ch), Ext(scan)) << (char)ch;
    // The casts give the braced list one element type, int, without which the loop would not
    // compile.
    for (int ch : {(int)'1', (int)']', (int)' ', 27, 0xE9}) EXPECT_EQ(PcAltKey(ch), "") << ch;
}

}  // namespace
