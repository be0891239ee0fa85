/*
 * Tests two lookups that take a CP437 byte: LineDrawingLetter, which answers 0 where there is no
 * letter, and AsciiStandIn, which must give a printable character for every byte. Each test pairs
 * a table of fixed answers with a sweep over all 256 values, so bytes outside the table are still
 * held to the general rule.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/glyphs.h"

namespace {

// Every frame, title mark, shade and block the screens draw has its
// line-drawing letter, one of the VT100 set's.
TEST(GlyphsTest, FramesShadesAndBlocksHaveALineDrawingLetter) {
    struct Case {
        unsigned char Cp437;
        char Letter;
    };
    // Single, double and mixed frames share letters: 0xDA, 0xC9, 0xD6 and 0xD5 all become 'l'.
    const Case cases[] = {
        {0xDA, 'l'}, {0xC4, 'q'}, {0xBF, 'k'}, {0xB3, 'x'}, {0xC0, 'm'}, {0xD9, 'j'}, {0xB4, 'u'}, {0xC3, 't'},
        {0xC9, 'l'}, {0xCD, 'q'}, {0xBB, 'k'}, {0xBA, 'x'}, {0xC8, 'm'}, {0xBC, 'j'}, {0xB5, 'u'}, {0xC6, 't'},
        {0xD6, 'l'}, {0xB7, 'k'}, {0xD3, 'm'}, {0xBD, 'j'},
        {0xD5, 'l'}, {0xB8, 'k'}, {0xD4, 'm'}, {0xBE, 'j'},
        {0xC2, 'w'}, {0xC1, 'v'}, {0xC5, 'n'}, {0xCE, 'n'},
        {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xDB, '0'}, {0xDC, '0'}, {0xDF, '0'}, {0xFE, '0'},
    };
    for (const Case& c : cases) EXPECT_EQ(LineDrawingLetter(c.Cp437), c.Letter) << (int)c.Cp437;
    const std::string vt100 = "lqkxmjutwvna0";
    for (int c = 0; c < 256; ++c) {
        char letter = LineDrawingLetter((unsigned char)c);
        if (letter != 0) {
            EXPECT_NE(vt100.find(letter), std::string::npos) << c;
        }
    }
    // Plain text must not turn into lines: 0xC4 gives 'q', but the byte of 'q' itself gives 0.
    for (int c = 0x20; c < 0x7F; ++c) EXPECT_EQ(LineDrawingLetter((unsigned char)c), 0) << c;
}

TEST(GlyphsTest, EveryCharacterHasAPrintableAsciiStandIn) {
    for (int c = 0; c < 256; ++c) {
        char a = AsciiStandIn((unsigned char)c);
        // Where char is signed, a result from 0x80 up is negative and fails the first bound; where
        // it is unsigned, it fails the second.
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << c;
        if (c >= 0x20 && c < 0x7F) {
            EXPECT_EQ(a, (char)c);
        }
    }
    struct Case {
        unsigned char Cp437;
        char StandIn;
    };
    // Accents are dropped, so 0x82 becomes 'e'; single and double lines stay apart as '-' and '='.
    const Case cases[] = {{0x82, 'e'}, {0x9A, 'U'}, {0xA4, 'n'}, {0xE1, 'B'}, {0xF8, 'o'}, {0xF1, '+'},
                          {0xC4, '-'}, {0xB3, '|'}, {0xDA, '+'}, {0xCD, '='}, {0xB1, '#'}, {0x00, ' '},
                          {0x18, '^'}, {0x1A, '>'}, {0xFF, ' '}};
    for (const Case& c : cases) EXPECT_EQ(AsciiStandIn(c.Cp437), c.StandIn) << (int)c.Cp437;
}

}  // namespace
