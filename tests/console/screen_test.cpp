/*
 * Drives the emulated 25 by 80 text screen through its output calls and reads back cells, rows and
 * the cursor. The screen is one shared object, so the fixture resets it before each test. Rows and
 * columns count from 1, and the tests centre on the edges: wrapping, scrolling and the limits of
 * the text window.
 */
#include <gtest/gtest.h>

#include "console/output.h"
#include "console/screen.h"
#include "console/screenseam.h"

namespace {

struct ScreenTest : ::testing::Test {
    void SetUp() override { ResetScreen(); }
};

TEST_F(ScreenTest, PutTextWrapsAfterColumn80) {
    Locate(3, 78);
    // Columns 78 to 80 take "abc"; "d" wraps to row 4, column 1, and leaves the cursor in column
    // 2.
    PutText("abcd");
    EXPECT_EQ(ScreenRowText(3).substr(77), "abc");
    EXPECT_EQ(CellAt(4, 1).Char, 'd');
    EXPECT_EQ(CursorRow(), 4);
    EXPECT_EQ(CursorCol(), 2);
}

TEST_F(ScreenTest, PutLineThatFillsTheRowAddsNoBlankRow) {
    Locate(2, 1);
    PutLine(std::string(80, 'x'));
    EXPECT_EQ(CursorRow(), 3);
    EXPECT_EQ(CursorCol(), 1);
    PutLine("");
    EXPECT_EQ(CursorRow(), 4);
}

TEST_F(ScreenTest, TextWindowScrollsOnlyItsRows) {
    Locate(1, 1);
    PutText("header");
    Locate(25, 1);
    PutText("footer");
    SetTextWindow(8, 10);
    ClearScreen();
    KeepScrolledRowsForTests(true);
    // Each line end moves the cursor down, so the end of "three" already scrolls "one" out and the
    // end of "four" scrolls "two" out. That leaves row 10 blank under the cursor.
    for (const char* line : {"one", "two", "three", "four"}) PutLine(line);
    EXPECT_EQ(ScreenRowText(8).substr(0, 5), "three");
    EXPECT_EQ(ScreenRowText(9).substr(0, 4), "four");
    EXPECT_EQ(ScreenRowText(10), std::string(80, ' '));
    EXPECT_EQ(CursorRow(), 10);
    EXPECT_EQ(Screen.ScrolledOut, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(ScreenRowText(1).substr(0, 6), "header");
    EXPECT_EQ(ScreenRowText(25).substr(0, 6), "footer");
    KeepScrolledRowsForTests(false);
}

TEST_F(ScreenTest, ClearScreenBlanksTheWindowInTheBackgroundInForce) {
    Locate(1, 1);
    PutText("keep");
    Locate(7, 1);
    PutText("keep too");
    SetTextWindow(2, 6);
    SetColor(14, 3);
    ClearScreen();
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(CursorCol(), 1);
    EXPECT_EQ(CellAt(4, 40).Bg, 3);
    EXPECT_EQ(CellAt(1, 1).Char, 'k');
    EXPECT_EQ(CellAt(7, 1).Char, 'k');
    EXPECT_EQ(CellAt(1, 1).Bg, 0);
}

TEST_F(ScreenTest, ForegroundAboveFifteenBlinksAndFgAloneKeepsBackground) {
    // 20 is colour 4 with 16 added for blinking.
    SetColor(4 + 16, 1);
    PutText("a");
    SetColor(7);
    PutText("b");
    EXPECT_TRUE(CellAt(1, 1).Blink);
    EXPECT_EQ(CellAt(1, 1).Fg, 4);
    EXPECT_FALSE(CellAt(1, 2).Blink);
    EXPECT_EQ(CellAt(1, 2).Fg, 7);
    EXPECT_EQ(CellAt(1, 2).Bg, 1);
}

TEST_F(ScreenTest, WholeScreenScrollsAtTheBottomRight) {
    Locate(1, 1);
    PutText("top");
    Locate(25, 80);
    // Filling the last cell scrolls at once, so the z is found in row 24, not 25.
    PutText("z");
    EXPECT_EQ(CellAt(24, 80).Char, 'z');
    EXPECT_EQ(CursorRow(), 25);
    EXPECT_EQ(CursorCol(), 1);
    EXPECT_EQ(CellAt(1, 1).Char, ' ');
}

}  // namespace
