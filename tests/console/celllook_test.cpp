#include "console/celllook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/output.h"
#include "console/screen.h"

namespace {

ScreenCell Cell(int fg, int bg, bool blink = false) {
    return ScreenCell{'x', (unsigned char)fg, (unsigned char)bg, blink};
}

// FormatSgr returns the length it wrote, and the string is built from that, so no closing NUL is
// needed.
std::string Sgr(const CellLook& look) {
    char buf[64];
    return std::string(buf, FormatSgr(look, buf));
}

TEST(CellLookTest, DosColoursSwapRedAndBlueForTheTerminal) {
    // DOS has blue in bit 0 and red in bit 2, ANSI the other way round. So 1 becomes 4 and 3
    // becomes 6, while green (2) and the bright bit (8) stay.
    const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(AnsiColor(c), ansi[c]) << c;
}

TEST(CellLookTest, SixteenColoursShowEveryColourAsItself) {
    CellLook look = LookOfCell(Cell(14, 1), false, 256);
    EXPECT_EQ(look.Fg, 11);
    EXPECT_EQ(look.Bg, 4);
    EXPECT_FALSE(look.Bold);
    EXPECT_EQ(LookOfCell(Cell(15, 15), false, 16).Bg, 15);
    // DOS 14 is ANSI 11, bright 3, hence 90 + 3 = 93; DOS 1 is ANSI 4, hence 40 + 4 = 44. The
    // leading 0 clears whatever look came before.
    EXPECT_EQ(Sgr(LookOfCell(Cell(14, 1), false, 256)), "\033[0;93;44m");
    EXPECT_EQ(Sgr(LookOfCell(Cell(4, 15, true), false, 256)), "\033[0;5;31;107m");
}

TEST(CellLookTest, EightColoursShowBrightForegroundsAsBold) {
    CellLook look = LookOfCell(Cell(14, 15), false, 8);
    EXPECT_EQ(look.Fg, 3);
    EXPECT_TRUE(look.Bold);
    // A bright background has no counterpart here: 15 falls back to 7.
    EXPECT_EQ(look.Bg, 7);
    EXPECT_EQ(Sgr(look), "\033[0;1;33;47m");
    // Colours 6 and 14 both end up as ANSI 3, so only bold tells them apart.
    EXPECT_FALSE(LookOfCell(Cell(6, 0), false, 8).Bold);
}

// A bold font merges the two strokes of a double line into one bar: line
// characters keep their colour without bold, in 8 colours and in monochrome
// alike; shades and blocks are no lines.
TEST(CellLookTest, LineCharactersAreNeverShownBold) {
    struct Mode {
        bool Mono;
        int Colours;
    };
    for (Mode mode : {Mode{false, 8}, Mode{true, 256}, Mode{true, 8}, Mode{false, 0}}) {
        for (unsigned char c : {0xB3, 0xBA, 0xC4, 0xC9, 0xCD, 0xD5, 0xDA}) {
            CellLook look = LookOfCell(ScreenCell{c, 15, 1, false}, mode.Mono, mode.Colours);
            EXPECT_FALSE(look.Bold) << (int)c << " mono " << mode.Mono << " colours " << mode.Colours;
            EXPECT_FALSE(look.Hidden || look.Reverse) << (int)c;
        }
        for (unsigned char c : {0x41, 0xB1, 0xB2, 0xDB})
            EXPECT_TRUE(LookOfCell(ScreenCell{c, 15, 1, false}, mode.Mono, mode.Colours).Bold)
                << (int)c << " mono " << mode.Mono << " colours " << mode.Colours;
    }
    EXPECT_EQ(LookOfCell(ScreenCell{0xCD, 15, 1, false}, false, 8).Fg, 7);
}

TEST(CellLookTest, MonochromeKeepsLitAndDarkApart) {
    struct Case {
        int Fg, Bg;
        bool Reverse, Bold, Hidden;
    };
    const Case cases[] = {
        {0, 15, true, false, false},   // dark on lit: reverse video
        {0, 7, true, false, false},
        {15, 15, false, true, false},  // lit on lit: bright text
        {15, 4, false, true, false},
        {7, 0, false, false, false},
        {15, 0, false, true, false},
        {0, 0, false, false, true},    // dark on dark: nothing to read
    };
    for (const Case& k : cases) {
        for (int colours : {256, 8, 0}) {
            // With 0 colours the switch is passed as false, so that case proves the fallback.
            bool mono = colours != 0;  // no colours at all is monochrome without asking
            CellLook look = LookOfCell(Cell(k.Fg, k.Bg), mono, colours);
            // -1 stands for no colour: the sequence checked at the end of this test holds no
            // colour code.
            EXPECT_EQ(look.Fg, -1);
            EXPECT_EQ(look.Bg, -1);
            EXPECT_EQ(look.Reverse, k.Reverse) << k.Fg << " on " << k.Bg;
            EXPECT_EQ(look.Bold, k.Bold) << k.Fg << " on " << k.Bg;
            EXPECT_EQ(look.Hidden, k.Hidden) << k.Fg << " on " << k.Bg;
        }
    }
    EXPECT_TRUE(LookOfCell(Cell(15, 0, true), true, 256).Blink);
    EXPECT_EQ(Sgr(LookOfCell(Cell(0, 15, true), true, 256)), "\033[0;5;7m");
}

TEST(CellLookTest, ScreenTextGivesEachRowItsColoursAndEndsItCleanly) {
    ResetScreen();
    Locate(1, 1);
    SetColor(14, 1);
    PutText("\xC9\xCD");
    SetColor(7, 0);
    PutText("ok");
    static char out[ScreenTextMax];
    std::string text(out, FormatScreenText(out, sizeof out, false, 256));
    // Each row clears its line first: a clear after the 80th cell would, on
    // an 80-column terminal, take that cell with it.
    const std::string rowStart = "\033[0m\033[K", rowEnd = "\033[0m";
    std::vector<std::string> rows;
    // Cuts the text at each CR LF. The last row needs one too, else the search fails and the test
    // stops.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every row ends with CR LF";
        rows.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(rows.size(), (size_t)ScreenRows);
    for (const std::string& row : rows) {
        ASSERT_EQ(row.substr(0, rowStart.size()), rowStart);
        EXPECT_EQ(row.find("\033[K", rowStart.size()), std::string::npos);
        EXPECT_EQ(row.substr(row.size() - rowEnd.size()), rowEnd);
    }
    // Two frame characters, two letters and 76 blanks make 80 cells. The blanks share the look of
    // "ok", so no new sequence comes before them.
    EXPECT_EQ(rows[0], rowStart + "\033[0;93;44m\u2554\u2550\033[0;37;40mok" + std::string(76, ' ') + rowEnd);
}

// A terminal that is not UTF-8: the line-drawing set is entered for a run
// of frame characters and left before anything else and at the row's end.
TEST(CellLookTest, ScreenTextForATerminalThatIsNotUtf8) {
    NarrowGlyphs narrow;
    narrow.Active = true;
    for (int c = 0; c < 256; ++c) narrow.Glyph[c] = NarrowGlyph{{AsciiStandIn((unsigned char)c)}, 1, false};
    narrow.Glyph[0xC9] = NarrowGlyph{{'l'}, 1, true};
    narrow.Glyph[0xCD] = NarrowGlyph{{'q'}, 1, true};
    narrow.Glyph[0x82] = NarrowGlyph{{'\xE9'}, 1, false};  // é in Latin-1
    memcpy(narrow.EnterLines, "\033(0", 4);
    memcpy(narrow.LeaveLines, "\033(B", 4);
    // Each sequence is three bytes long; the fourth byte copied above is only the literal's NUL.
    narrow.EnterLen = narrow.LeaveLen = 3;
    ResetScreen();
    Locate(1, 1);
    PutText("\xC9\xCD\x82\x01\xCD");
    Locate(1, 80);
    PutText("\xCD");
    static char out[ScreenTextMax];
    std::string text(out, FormatScreenText(out, sizeof out, false, 256, &narrow));
    std::string row = text.substr(0, text.find("\r\n"));
    // Five cells, 74 blanks and the one at column 80 make the full row. The set is entered three
    // times, once for each separate run of frame characters.
    EXPECT_EQ(row, "\033[0m\033[K\033[0;37;40m\033(0lq\033(B\xE9o\033(0q\033(B" + std::string(74, ' ') +
                       "\033(0q\033(B\033[0m");
}

TEST(CellLookTest, ScreenTextStopsShortOfASmallBuffer) {
    ResetScreen();
    // Too small for even one blank row, which takes 7 + 10 + 80 + 4 + 2 = 103 bytes with its codes
    // and line end.
    char out[100];
    size_t n = FormatScreenText(out, sizeof out, false, 256);
    EXPECT_LE(n, sizeof out);
    EXPECT_GT(n, 0u);
}

}  // namespace
