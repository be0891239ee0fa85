/*
 * Draws the header panel with DRAWHEAD into the in-memory screen and checks its characters,
 * colours, shadow, cursor and the sequence of recorded frames. Setup fills the globals that supply
 * the palette, title and status text, so it has to run after the resets and before DRAWHEAD. The
 * positions checked follow from a border in columns 4 and 76 and rows 2 and 6, with text starting
 * in column 6.
 */
#include <gtest/gtest.h>

#include "base/globals.h"
#include "base/globalsseam.h"
#include "console/screen.h"
#include "console/screenseam.h"
#include "main/drawhead.h"
#include "toolkit/drawwin.h"
#include "toolkit/drawwinseam.h"
#include "toolkit/setcolor.h"

namespace {

// 45 characters long; from column 6 it ends in column 50, which puts the cursor at 51.
const std::string Prompt = "Convert [path\\]FILE.EXT (or <ENTER>, $, ?) > ";

struct DrawheadTest : ::testing::Test {
    std::vector<DrawwinFrame> Frames;
    void SetUp() override {
        ResetScreen();
        ResetGlobals();
    }
    // The recorder holds a pointer to Frames, a member of this fixture, so it is detached before
    // the fixture is destroyed.
    void TearDown() override { RecordFramesForTests(nullptr); }

    static void Setup(const std::string& mode, const std::string& dataPath) {
        DisplayMode = mode;
        SETCOLOR(mode == "MONO" ? "MONO" : "COLOR");
        DataPath = dataPath;
        // Built from DataPath, so the path has to be assigned first.
        HeaderTitle = "Current path = " + DataPath;
        StatusText = Prompt;
    }
};

// Both column bounds are inclusive; a failure names the row and column of the cell.
void ExpectColours(int row, int from, int to, int fg, int bg) {
    for (int col = from; col <= to; ++col) {
        EXPECT_EQ(CellAt(row, col).Fg, fg) << row << "," << col;
        EXPECT_EQ(CellAt(row, col).Bg, bg) << row << "," << col;
    }
}

struct ModeCase {
    const char* Mode;
    int Text, Back;  // the colour numbers the panel comes out in
};

TEST_F(DrawheadTest, PanelTextsColoursAndCursor) {
    const ModeCase cases[] = {{"COLOR", 11, 1}, {"MONO", 15, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        // Both modes run in one test, so the first panel is wiped before the second is drawn.
        ResetScreen();
        Setup(c.Mode, "C:\\KVELDRIN\\DATA\\");
        DRAWHEAD();

        // Frame: style 3 with the title set into its top edge.
        const std::string title = HeaderTitle;
        EXPECT_EQ(CellAt(2, 4).Char, 0xD6);
        EXPECT_EQ(CellAt(2, 5).Char, 0xB4);
        EXPECT_EQ(ScreenRowText(2).substr(5, title.size()), title);
        // The title starts in column 6, so the closing piece sits at 6 plus its length: 32
        // characters here give column 38.
        EXPECT_EQ(CellAt(2, 6 + (int)title.size()).Char, 0xC3);
        EXPECT_EQ(CellAt(2, 75).Char, 0xC4);
        EXPECT_EQ(CellAt(2, 76).Char, 0xB7);
        for (int row = 3; row <= 5; ++row) {
            EXPECT_EQ(CellAt(row, 4).Char, 0xBA);
            EXPECT_EQ(CellAt(row, 76).Char, 0xBA);
        }
        EXPECT_EQ(CellAt(6, 4).Char, 0xD3);
        EXPECT_EQ(CellAt(6, 40).Char, 0xC4);
        EXPECT_EQ(CellAt(6, 76).Char, 0xBD);
        ExpectColours(2, 4, 76, 15, c.Back);
        ExpectColours(6, 4, 76, 15, c.Back);

        // Row 3: title, blanks, credit.
        const std::string row3 = ScreenRowText(3);
        // Offsets count from 0: the title fills columns 6 to 32, 18 blanks run to 50, the credit
        // ends in 74 and column 75 stays blank.
        EXPECT_EQ(row3.substr(5, 27), "Vesko (v1.0) Data Converter");
        EXPECT_EQ(row3.substr(32, 18), std::string(18, ' '));
        EXPECT_EQ(row3.substr(50, 24), "program by M. O. Tessary");
        EXPECT_EQ(row3[74], ' ');
        ExpectColours(3, 6, 74, c.Text, c.Back);

        // Row 4: the rule over the whole interior.
        EXPECT_EQ(ScreenRowText(4).substr(4, 71), std::string(71, '\xC4'));
        ExpectColours(4, 5, 75, 15, c.Back);

        // Row 5: the status text, cursor right behind it.
        EXPECT_EQ(ScreenRowText(5).substr(5, Prompt.size()), Prompt);
        ExpectColours(5, 6, 5 + (int)Prompt.size(), c.Text, c.Back);
        EXPECT_EQ(CursorRow(), 5);
        EXPECT_EQ(CursorCol(), 51);
        EXPECT_EQ(Screen.Fg, c.Text);
        EXPECT_EQ(Screen.Bg, c.Back);

        // Shadow: two columns on the left, one row below.
        for (int row = 3; row <= 7; ++row)
            for (int col = 2; col <= 3; ++col) {
                EXPECT_EQ(CellAt(row, col).Char, ' ');
                ExpectColours(row, col, col, 0, 0);
            }
        // The shadow is the panel moved two columns left and one row down, so its bottom row runs
        // from 2 to 74 rather than 4 to 76.
        ExpectColours(7, 2, 74, 0, 0);
    }
}

TEST_F(DrawheadTest, PanelGrowsFirstThenIsDrawnWithItsShadow) {
    Setup("COLOR", "C:\\DATA\\");
    RecordFramesForTests(&Frames);
    DRAWHEAD();
    // 12 growing frames and the one drawn at once.
    ASSERT_EQ(Frames.size(), 13u);
    EXPECT_EQ(Frames[0].Left, 37);
    // The last growing frame already has the full left edge, and the frame drawn at once repeats
    // it. Left and Right are the interior columns 5 and 75; the border lies one column outside.
    EXPECT_EQ(Frames[11].Left, 5);
    EXPECT_EQ(Frames[12].Left, 5);
    EXPECT_EQ(Frames[12].Right, 75);
}

TEST_F(DrawheadTest, StatusTextOfASelectedFile) {
    Setup("COLOR", "C:\\DATA\\");
    StatusText = "File C:\\DATA\\QUOTES.TXT selected.";
    DRAWHEAD();
    EXPECT_EQ(ScreenRowText(5).substr(5, StatusText.size()), StatusText);
    EXPECT_EQ(CursorCol(), 6 + (int)StatusText.size());
}

// "Current path = " has 15 characters; the frame has room for a title of 68.
TEST_F(DrawheadTest, DataPathOf53IsShownAnd54IsNot) {
    // 3 + 49 + 1 characters make 53, and with the 15 before them the title is exactly 68.
    const std::string path53 = "C:\\" + std::string(49, 'D') + "\\";
    ASSERT_EQ(path53.size(), 53u);
    Setup("COLOR", path53);
    DRAWHEAD();
    EXPECT_EQ(CellAt(2, 5).Char, 0xB4);
    EXPECT_EQ(ScreenRowText(2).substr(5, 68), HeaderTitle);
    // A title of 68 fills columns 6 to 73, so its closing piece is in 74 and one piece of plain
    // line remains before the corner in 76.
    EXPECT_EQ(CellAt(2, 74).Char, 0xC3);
    EXPECT_EQ(CellAt(2, 75).Char, 0xC4);

    // Without this the first title could still be on the screen when the second panel is checked.
    ResetScreen();
    const std::string path54 = "C:\\" + std::string(50, 'D') + "\\";
    Setup("COLOR", path54);
    DRAWHEAD();
    // One character more and the title is left out whole, not cut: the edge is a plain line of 71
    // between the corners.
    EXPECT_EQ(ScreenRowText(2).substr(3, 73), "\xD6" + std::string(71, '\xC4') + "\xB7");
}

}  // namespace
