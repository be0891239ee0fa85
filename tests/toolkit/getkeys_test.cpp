/*
 * Feeds scripted key presses to GETKEYS and compares the returned text, the length limit, the
 * screen cells and the cursor with expected values. The editor reads from the shared key queue and
 * starts its field at the cursor, so a test places the cursor and pushes the keys before the call.
 * A table covers most sequences; separate tests take the blanked cell, the colours, the wrap at
 * column 80 and the end of input.
 */
#include <gtest/gtest.h>

#include "console/keys.h"
#include "console/keyseam.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/screenseam.h"
#include "console/tone.h"
#include "console/toneseam.h"
#include "support/keys.h"
#include "toolkit/getkeys.h"

namespace {


struct GetkeysTest : ::testing::Test {
    std::vector<ToneEvent> ToneLog;
    void SetUp() override {
        ResetScreen();
        Keys = KeyState{};
        TonesSound(false);
        RecordTonesForTests(&ToneLog);
    }
    void TearDown() override {
        Keys = KeyState{};
        TonesSound(false);
        // The log is a member of the fixture and dies with it, so the recorder must let go of its
        // address here.
        RecordTonesForTests(nullptr);
    }
};

// One entry of KeyCodes is one key press, extended keys included. An empty Row6 compares a
// substring of length 0 and so checks nothing.
struct FieldCase {
    const char* Name;
    int16_t MaxLength;
    std::vector<std::string> KeyCodes;
    std::string FieldText;
    std::string Echo;          // row 5 from column 51
    int CursorCol;
    int16_t MaxLengthAfter;
    size_t KeysLeft;           // keys the editor did not read
    std::string Row6 = "";     // row 6 from column 1, where a long name wraps
    int CursorRow = 5;
};

// The alphabet starts again after Z: Letters(33) ends in EFG, and its 31st letter, the first on
// row 6, is E.
std::string Letters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (char)('A' + i % 26);
    return s;
}

std::vector<std::string> KeysOf(const std::string& text) {
    std::vector<std::string> keys;
    for (char c : text) keys.push_back(std::string(1, c));
    return keys;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The field starts where the prompt leaves the cursor: row 5, column 51.
TEST_F(GetkeysTest, KeySequences) {
    // The limit is column 51 + MaxLength. With MaxLength 3, Alt+R after "ab" is still taken at
    // column 53; its two characters move the cursor to 55, past 54, and the editor returns without
    // Enter, leaving z unread. With MaxLength 5 the limit is 56, so the edit goes on until Enter.
    const FieldCase cases[] = {
        {"full field drops keys", 3, {"a", "b", "c", "d", "\r"}, "abc", "abc ", 54, 3, 0},
        {"0 means 255", 0, {"h", "i", "\r"}, "hi", "hi ", 53, 255, 0},
        {"Enter on empty field", 0, {"\r"}, "", " ", 51, 255, 0},
        {"Backspace takes back", 0, {"a", "b", "\b", "c", "\r"}, "ac", "ac ", 53, 255, 0},
        {"Backspace first", 0, {"\b", "x", "\r"}, "x", "x ", 52, 255, 0},
        {"Backspace on a full field", 2, {"a", "b", "c", "\b", "d", "\r"}, "ad", "ad ", 53, 2, 0},
        {"Escape drops the text", 0, {"a", "b", "\x1b", "z"}, "\x1b", "ab ", 53, 255, 1},
        {"function key", 0, {"a", "b", Ext(61), "z"}, "F3", "ab ", 53, 255, 1},
        {"F10", 0, {Ext(68)}, "F10", " ", 51, 255, 0},
        {"extended 27 counts as Escape", 0, {"a", Ext(27), "z"}, "\x1b", "a ", 52, 255, 1},
        {"Left arrow is a K", 0, {Ext(75), "\r"}, "K", "K ", 52, 255, 0},
        {"Scroll Lock gives a single F", 0, {Ext(70), "\r"}, "F", "F ", 52, 255, 0},
        {"Alt+R runs past the end", 3, {"a", "b", Ext(19), "z"}, "ab@R", "ab@R ", 55, 3, 1},
        {"Alt+R that fits", 5, {"a", Ext(19), "\r"}, "a@R", "a@R ", 54, 5, 0},
        {"Tab is taken", 0, {"a", "\t", "b", "\r"}, "a\tb", "a\tb ", 54, 255, 0},
        {"control character 1", 0, {"\x01", "\r"}, "\x01", "\x01 ", 52, 255, 0},
        // Row 5 has room for 30 characters from column 51; the 31st goes to row 6.
        {"Backspace after a full row goes back across the wrap", 0, KeysOf(Letters(30) + "\b\b\r"),
         Letters(28), Letters(28) + "  ", 79, 255, 0, " "},
        {"second Backspace goes back across the wrap", 0, KeysOf(Letters(31) + "\b\b\r"), Letters(29),
         Letters(29) + " ", 80, 255, 0, " "},
        {"Backspace on the next row erases there", 0, KeysOf(Letters(33) + "\b\r"), Letters(32),
         Letters(30), 3, 255, 0, "EF ", 6},
        {"typing on after erasing across the wrap", 0, KeysOf(Letters(31) + "\b\bxyz\r"),
         Letters(29) + "xyz", Letters(29) + "x", 3, 255, 0, "yz ", 6},
        {"Backspace as often as typed and more", 0, KeysOf(Letters(32)) + std::vector<std::string>(40, "\b") +
         KeysOf("q\r"), "q", "q" + std::string(29, ' '), 52, 255, 0, "   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // SetUp runs once for the whole table, so each case needs its own reset; a z left unread
        // would otherwise be the first key of the next case.
        ResetScreen();
        Keys = KeyState{};
        Locate(5, 50);
        PutText(">");
        for (const auto& k : c.KeyCodes) PushKey(k);
        int16_t MaxLength = c.MaxLength;
        // Old text proves that the field is emptied first: Enter alone must return "".
        std::string FieldText = "old";
        GETKEYS(MaxLength, FieldText);
        EXPECT_EQ(FieldText, c.FieldText);
        EXPECT_EQ(MaxLength, c.MaxLengthAfter);
        EXPECT_EQ(ScreenRowText(5).substr(50, c.Echo.size()), c.Echo);
        EXPECT_EQ(CellAt(5, 50).Char, '>');  // never erased
        EXPECT_EQ(ScreenRowText(6).substr(0, c.Row6.size()), c.Row6);
        EXPECT_EQ(FieldText.find('\b'), std::string::npos);
        EXPECT_EQ(CursorRow(), c.CursorRow);
        EXPECT_EQ(CursorCol(), c.CursorCol);
        EXPECT_EQ(Keys.Queue.size(), c.KeysLeft);
    }
    EXPECT_TRUE(ToneLog.empty());
}

// After "ab" the cursor is at column 53. Backspace moves it to 52 and writes a blank, which
// carries it on to 53, so the editor has to place it a second time.
TEST_F(GetkeysTest, BackspaceLeavesTheCursorOnTheBlankedCell) {
    Locate(5, 51);
    PushKeys("ab\b");
    PushKey("\x1b");
    int16_t MaxLength = 0;
    std::string FieldText;
    // Escape moves nothing, so the screen is as the Backspace left it.
    GETKEYS(MaxLength, FieldText);
    EXPECT_EQ(CellAt(5, 52).Char, ' ');
    EXPECT_EQ(CellAt(5, 51).Char, 'a');
    EXPECT_EQ(CursorCol(), 52);
}

TEST_F(GetkeysTest, EchoInTheColoursInForce) {
    SetColor(15, 1);
    Locate(5, 51);
    PushKeys("ab\r");
    int16_t MaxLength = 0;
    std::string FieldText;
    GETKEYS(MaxLength, FieldText);
    EXPECT_EQ(CellAt(5, 52).Fg, 15);
    EXPECT_EQ(CellAt(5, 52).Bg, 1);
}

// A field that starts near the end of the row: the erase steps back from
// column 1 of the next row to column 80, and the start is never passed.
TEST_F(GetkeysTest, BackspaceStepsBackFromColumnOneToColumnEighty) {
    Locate(5, 77);
    PutText(">");
    Locate(6, 3);
    PutText("|");
    Locate(5, 78);
    // The letters a, b and c fill columns 78 to 80 and d lands on row 6. Four Backspaces undo
    // them; the fifth finds the text empty and must move nothing, or it would erase the > at
    // column 77.
    PushKeys("abcd\b\b\b\b\b\r");
    int16_t MaxLength = 0;
    std::string FieldText;
    GETKEYS(MaxLength, FieldText);
    EXPECT_EQ(FieldText, "");
    EXPECT_EQ(ScreenRowText(5).substr(77), "   ");
    EXPECT_EQ(ScreenRowText(6).substr(0, 3), "  |");
    EXPECT_EQ(CellAt(5, 77).Char, '>');
    EXPECT_EQ(CursorRow(), 5);
    EXPECT_EQ(CursorCol(), 78);
}

// GETKEYS waits without a poll limit, so this call returns only because used-up input reads as
// Escape, which replaces the "ab" typed so far.
TEST_F(GetkeysTest, EndOfInputEndsAsEscape) {
    Locate(5, 51);
    PushKeys("ab");
    int16_t MaxLength = 0;
    std::string FieldText;
    GETKEYS(MaxLength, FieldText);
    EXPECT_EQ(FieldText, "\x1b");
}

}  // namespace
