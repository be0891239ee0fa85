/*
 * Draws windows with DRAWWIN on the emulated screen and checks the result cell by cell, along with
 * the list of frames that DRAWWIN records as it goes. The bounds passed in are those of the
 * interior; the border lies one row and one column outside them. A test usually fills the screen
 * with 'x' first, so that a cell written by mistake, or one left unwritten, shows up. The explode
 * and shadow flags are passed by reference and come back as 0, which is why several tests hold
 * them in variables.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/globals.h"
#include "base/globalsseam.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/screenseam.h"
#include "toolkit/drawwin.h"
#include "toolkit/drawwinseam.h"
#include "toolkit/setcolor.h"

namespace {

// Starts each test from a reset screen and reset globals, and has the frames recorded into its own
// Frames member.
struct DrawwinTest : ::testing::Test {
    std::vector<DrawwinFrame> Frames;
    void SetUp() override {
        ResetScreen();
        ResetGlobals();
        SETCOLOR("COLOR");
        RecordFramesForTests(&Frames);
    }
    // The recorder holds a pointer to Frames, which dies with the fixture, so it has to be
    // detached here.
    void TearDown() override { RecordFramesForTests(nullptr); }

    // Fills the whole screen with 'x' in 7 on 3, so untouched cells show.
    static void FillScreen() {
        SetColor(7, 3);
        for (int r = 1; r <= 24; ++r) {
            Locate(r, 1);
            PutText(std::string(80, 'x'));
        }
    }

    // Takes the two flags by value, so a test can pass literals; DRAWWIN clears these copies and
    // the caller sees nothing of it. Tests that check the clearing call DRAWWIN directly.
    static void Draw(int top, int left, int bottom, int right, int style, float explode, float shadow,
                     const std::string& title, int fg = 14, int bg = 2) {
        DRAWWIN(top, left, bottom, right, style, fg, bg, explode, shadow, title);
    }
};

// Unsigned, so that a line character such as 0xC4 compares equal to its literal; as a signed char
// it would be -60.
unsigned char At(int row, int col) { return CellAt(row, col).Char; }

// The characters expected of one style. Horizontal serves the top and bottom lines, Side the left
// and right edges, and the two marks stand directly around the title.
struct StyleCase {
    int Style;
    unsigned char TopLeft, Horizontal, TopRight, Side, BottomLeft, BottomRight, MarkLeft, MarkRight;
};

TEST_F(DrawwinTest, EachStyleHasItsCornersSidesAndTitleMarks) {
    const StyleCase cases[] = {
        {1, 0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9, 0xB4, 0xC3},
        {2, 0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC, 0xB5, 0xC6},
        {3, 0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xBD, 0xB4, 0xC3},
        {4, 0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE, 0xB5, 0xC6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.Style));
        ResetScreen();
        FillScreen();
        // Interior rows 10..12, columns 20..40: frame rows 9..13, columns 19..41.
        Draw(10, 20, 12, 40, c.Style, 0, 0, "AB");
        EXPECT_EQ(At(9, 19), c.TopLeft);
        EXPECT_EQ(At(9, 20), c.MarkLeft);
        EXPECT_EQ(At(9, 21), 'A');
        EXPECT_EQ(At(9, 22), 'B');
        EXPECT_EQ(At(9, 23), c.MarkRight);
        // The interior is 21 columns wide: two marks and the two letters of "AB" take columns 20
        // to 23, which leaves 17 line characters for 24 to 40.
        for (int col = 24; col <= 40; ++col) EXPECT_EQ(At(9, col), c.Horizontal) << col;
        EXPECT_EQ(At(9, 41), c.TopRight);
        for (int row = 10; row <= 12; ++row) {
            EXPECT_EQ(At(row, 19), c.Side);
            for (int col = 20; col <= 40; ++col) EXPECT_EQ(At(row, col), ' ');
            EXPECT_EQ(At(row, 41), c.Side);
        }
        EXPECT_EQ(At(13, 19), c.BottomLeft);
        for (int col = 20; col <= 40; ++col) EXPECT_EQ(At(13, col), c.Horizontal) << col;
        EXPECT_EQ(At(13, 41), c.BottomRight);
        // Nothing outside the frame.
        EXPECT_EQ(At(8, 19), 'x');
        EXPECT_EQ(At(9, 18), 'x');
        EXPECT_EQ(At(9, 42), 'x');
        EXPECT_EQ(At(14, 19), 'x');
        for (int row = 9; row <= 13; ++row)
            for (int col = 19; col <= 41; ++col) {
                EXPECT_EQ(CellAt(row, col).Fg, 14);
                EXPECT_EQ(CellAt(row, col).Bg, 2);
            }
    }
}

TEST_F(DrawwinTest, ColoursAreLookedUpInThePaletteAndResetAfterwards) {
    // The entries differ from their own indexes, so a colour used without the lookup would fail.
    // Entries 7 and 0 are changed too, because the colours set after drawing also go through the
    // palette.
    Palette[14] = 9;
    Palette[2] = 5;
    Palette[7] = 12;
    Palette[0] = 6;
    Draw(10, 20, 12, 40, 1, 0, 0, "");
    EXPECT_EQ(CellAt(9, 19).Fg, 9);
    EXPECT_EQ(CellAt(11, 30).Bg, 5);
    EXPECT_EQ(Screen.Fg, 12);
    EXPECT_EQ(Screen.Bg, 6);
}

TEST_F(DrawwinTest, CursorEndsBelowTheBottomLine) {
    Draw(10, 20, 12, 40, 1, 0, 0, "");
    // The interior ends at row 12 and the bottom line is row 13, so the cursor belongs at the
    // start of row 14.
    EXPECT_EQ(CursorRow(), 14);
    EXPECT_EQ(CursorCol(), 1);
}

TEST_F(DrawwinTest, TitleOfNMinus3IsShownOneLongerIsLeftOut) {
    // Interior columns 5..75: top line 73 characters, room for 68.
    const std::string fits(68, 'T');
    Draw(3, 5, 5, 75, 3, 0, 0, fits);
    EXPECT_EQ(At(2, 5), 0xB4);
    // Index 0 is column 1, so index 5 is column 6, just after the left mark. The title fills
    // columns 6 to 73, the right mark takes 74, and one line character remains at 75.
    EXPECT_EQ(ScreenRowText(2).substr(5, 68), fits);
    EXPECT_EQ(At(2, 74), 0xC3);
    EXPECT_EQ(At(2, 75), 0xC4);
    EXPECT_EQ(At(2, 76), 0xB7);

    ResetScreen();
    Draw(3, 5, 5, 75, 3, 0, 0, std::string(69, 'T'));
    EXPECT_EQ(At(2, 4), 0xD6);
    // A title one character too long is dropped whole, marks included, rather than shortened.
    for (int col = 5; col <= 75; ++col) EXPECT_EQ(At(2, col), 0xC4) << col;
    EXPECT_EQ(At(2, 76), 0xB7);
}

TEST_F(DrawwinTest, ShadowLiesTwoColumnsLeftAndOneRowDown) {
    FillScreen();
    float explode = 0, shadow = 1;
    DRAWWIN(10, 20, 12, 40, 1, 14, 2, explode, shadow, "");
    EXPECT_EQ(explode, 0);
    EXPECT_EQ(shadow, 0);
    // Two columns left of the frame, rows 10..13.
    for (int row = 10; row <= 13; ++row)
        for (int col = 17; col <= 18; ++col) {
            SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
            EXPECT_EQ(At(row, col), ' ');
            EXPECT_EQ(CellAt(row, col).Fg, 0);
            EXPECT_EQ(CellAt(row, col).Bg, 0);
        }
    // One row under the frame, columns 17..39.
    for (int col = 17; col <= 39; ++col) {
        // The frame spans columns 19 to 41; moved two to the left, its shadow ends at 39, so
        // columns 40 and 41 of this row stay untouched.
        EXPECT_EQ(At(14, col), ' ') << col;
        EXPECT_EQ(CellAt(14, col).Bg, 0) << col;
    }
    // And nowhere else.
    EXPECT_EQ(At(9, 17), 'x');
    EXPECT_EQ(At(9, 18), 'x');
    EXPECT_EQ(At(14, 16), 'x');
    EXPECT_EQ(At(14, 40), 'x');
    EXPECT_EQ(At(14, 41), 'x');
    EXPECT_EQ(At(15, 17), 'x');
    EXPECT_EQ(At(10, 16), 'x');
    EXPECT_EQ(At(10, 42), 'x');
    // The frame is drawn over the rest of it.
    EXPECT_EQ(At(13, 19), 0xC0);
    // This cell lies inside the shadow's rectangle as well, so its window colour shows that the
    // shadow went down before the frame.
    EXPECT_EQ(CellAt(12, 39).Bg, 2);
}

TEST_F(DrawwinTest, NoFlagsDrawsAtOnceWithoutShadow) {
    FillScreen();
    float explode = 0, shadow = 0;
    DRAWWIN(10, 20, 12, 40, 1, 14, 2, explode, shadow, "");
    // A window drawn at once is still recorded, as a single frame.
    EXPECT_EQ(Frames.size(), 1u);
    EXPECT_EQ(At(11, 18), 'x');
    EXPECT_EQ(At(14, 30), 'x');
    EXPECT_EQ(explode, 0);
    EXPECT_EQ(shadow, 0);
}

TEST_F(DrawwinTest, GrowingWindowGetsNoShadowAndClearsBothFlags) {
    FillScreen();
    float explode = 1, shadow = 1;
    DRAWWIN(10, 20, 12, 40, 1, 14, 2, explode, shadow, "");
    EXPECT_EQ(explode, 0);
    EXPECT_EQ(shadow, 0);
    // With both flags set, growing wins: the cells where the shadow would lie keep their 'x', yet
    // the shadow flag is cleared all the same.
    for (int row = 10; row <= 13; ++row) EXPECT_EQ(At(row, 18), 'x') << row;
    for (int col = 17; col <= 39; ++col) EXPECT_EQ(At(14, col), 'x') << col;
    EXPECT_EQ(Screen.Fg, 7);
    EXPECT_EQ(Screen.Bg, 0);
}

// A growing window starts from its centre and opens by a row and three
// columns a frame, each side stopping at its edge; the last frame is the
// window itself.
TEST_F(DrawwinTest, GrowingWindowsOpenFromTheCentreFrameByFrame) {
    struct GrowCase {
        const char* Name;
        int Top, Left, Bottom, Right;
        size_t Frames;
        int FirstTop, FirstBottom, FirstLeft, FirstRight;
    };
    // The side with the farthest to go sets the frame count. The header's left edge goes from 37
    // to 5, 32 columns at 3 a frame: 11 steps after the first frame, the last one covering only 2.
    // The ERROR window needs 27 columns, exactly 9 steps. The narrow one has its full width from
    // the start and needs 4 steps for its rows.
    const GrowCase cases[] = {
        {"header: twelve frames, the last one short", 3, 5, 5, 75, 12, 3, 5, 37, 43},
        {"ERROR window: ten frames landing on its edges", 15, 10, 17, 70, 10, 15, 17, 37, 43},
        {"narrow and tall: rows open one at a time", 5, 38, 15, 42, 5, 9, 11, 38, 42},
    };
    for (const GrowCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Frames.clear();
        float explode = 1, shadow = 0;
        DRAWWIN(c.Top, c.Left, c.Bottom, c.Right, 1, 15, 1, explode, shadow, "");
        const auto& f = Frames;
        // Stops here on a wrong count, since the checks below index the list and call back(),
        // which must not be done on an empty one.
        ASSERT_EQ(f.size(), c.Frames);
        for (int i = 0; i < (int)f.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i + 1));
            EXPECT_EQ(f[i].Top, std::max(c.FirstTop - i, c.Top));
            EXPECT_EQ(f[i].Bottom, std::min(c.FirstBottom + i, c.Bottom));
            EXPECT_EQ(f[i].Left, std::max(c.FirstLeft - 3 * i, c.Left));
            EXPECT_EQ(f[i].Right, std::min(c.FirstRight + 3 * i, c.Right));
        }
        EXPECT_EQ(f.back().Left, c.Left);
        EXPECT_EQ(f.back().Right, c.Right);
        EXPECT_EQ(f.back().Top, c.Top);
        EXPECT_EQ(f.back().Bottom, c.Bottom);
    }
}

TEST_F(DrawwinTest, TitleIsInEveryFrameWideEnoughForIt) {
    const std::string title = "Current path = C:\\DATA\\";  // 23 characters: needs n >= 26
    float explode = 1, shadow = 0;
    DRAWWIN(3, 5, 5, 75, 3, 15, 1, explode, shadow, title);
    int shown = 0;
    for (const auto& f : Frames) {
        // Interior width of this frame, without the two corners. The widths run 7, 13, 19, 25, 31
        // and so on; at 25 the title of 23 is still one column short of fitting.
        int n = f.Right - f.Left + 1;
        bool has = f.TopLine.find(title) != std::string::npos;
        EXPECT_EQ(has, n - 3 >= (int)title.size()) << "n " << n;
        if (has) {
            // Position 0 is the corner, so the left mark, the title and the right mark start at 1.
            EXPECT_EQ(f.TopLine.substr(1, title.size() + 2), "\xB4" + title + "\xC3");
            ++shown;
        }
        EXPECT_EQ((int)f.TopLine.size(), n + 2);
    }
    EXPECT_EQ(shown, 8);  // n = 31, 37, ..., 67, 71
}

TEST_F(DrawwinTest, GrownWindowEndsAsTheWindowDrawnAtOnce) {
    FillScreen();
    Draw(3, 5, 5, 75, 3, 1, 0, "Title");
    // Holds the rows of the grown window, which is drawn first; the window drawn in one go is
    // compared with them below. Rows 1 to 8 take in the frame's rows 2 to 6 and some of the
    // filling around it.
    std::vector<std::string> atOnce;
    for (int r = 1; r <= 8; ++r) atOnce.push_back(ScreenRowText(r));
    ResetScreen();
    FillScreen();
    Draw(3, 5, 5, 75, 3, 0, 0, "Title");
    for (int r = 1; r <= 8; ++r) EXPECT_EQ(ScreenRowText(r), atOnce[(size_t)r - 1]) << "row " << r;
}

TEST_F(DrawwinTest, SingleCellIsOneFrameInBothModes) {
    // The loop variable is a writable copy, which DRAWWIN needs in order to clear the flag.
    for (float explode : {0.0f, 1.0f}) {
        SCOPED_TRACE(explode);
        ResetScreen();
        FillScreen();
        Frames.clear();
        float shadow = 0;
        DRAWWIN(10, 40, 10, 40, 1, 14, 2, explode, shadow, "");
        ASSERT_EQ(Frames.size(), 1u);
        const auto& f = Frames[0];
        EXPECT_EQ(f.Top, 10);
        EXPECT_EQ(f.Left, 40);
        EXPECT_EQ(f.Bottom, 10);
        EXPECT_EQ(f.Right, 40);
        // Index 38 is column 39, so the three characters are columns 39 to 41: the border on both
        // sides of the single interior column 40.
        EXPECT_EQ(ScreenRowText(9).substr(38, 3), "\xDA\xC4\xBF");
        EXPECT_EQ(ScreenRowText(10).substr(38, 3), "\xB3 \xB3");
        EXPECT_EQ(ScreenRowText(11).substr(38, 3), "\xC0\xC4\xD9");
        EXPECT_EQ(At(10, 37), 'x');
        EXPECT_EQ(explode, 0);
    }
}

// Bounds given the wrong way round can never be reached by growing: the
// window stops instead of drawing for ever.
TEST_F(DrawwinTest, GrowingWithReversedBoundsEnds) {
    float explode = 1, shadow = 1;
    DRAWWIN(12, 40, 10, 30, 1, 14, 2, explode, shadow, "");
    // Only the ending and the cleared flags are fixed here; how many frames get drawn on the way
    // is left open.
    EXPECT_GE(Frames.size(), 1u);
    EXPECT_EQ(explode, 0);
    EXPECT_EQ(shadow, 0);
}

// The title still shows, between blank marks.
TEST_F(DrawwinTest, UnknownStyleCoversTheWindowWithBlanks) {
    FillScreen();
    Draw(10, 20, 12, 40, 7, 0, 0, "AB");
    // Columns 19 to 41: a blank corner and a blank mark, the title, then 19 blanks for the right
    // mark, 17 line cells and the other corner.
    EXPECT_EQ(ScreenRowText(9).substr(18, 23), "  AB" + std::string(19, ' '));
    for (int row = 10; row <= 13; ++row)
        for (int col = 19; col <= 41; ++col) EXPECT_EQ(At(row, col), ' ') << row << "," << col;
    EXPECT_EQ(At(9, 18), 'x');
}

// A frame that would reach past the screen's right edge is cut there rather
// than wrapped onto the next row.
TEST_F(DrawwinTest, FramePastTheRightEdgeIsCut) {
    FillScreen();
    Draw(10, 70, 11, 82, 1, 0, 0, "");
    EXPECT_EQ(At(9, 69), 0xDA);
    EXPECT_EQ(At(9, 80), 0xC4);
    // The frame would run to column 83. Were its rows 9 to 11 to wrap, their last three characters
    // would land at the start of rows 10 to 12.
    EXPECT_EQ(At(10, 1), 'x');
    EXPECT_EQ(At(11, 1), 'x');
    EXPECT_EQ(At(12, 1), 'x');
}

}  // namespace
