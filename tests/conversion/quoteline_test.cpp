#include "conversion/quotelineseam.h"

#include <gtest/gtest.h>

#include "support/capture_line.h"

namespace {

TEST(QuoteLine, AQuoteLineHasItsFirstPointInColumn23) {
    struct Case {
        std::string Line;
        bool Quote;
    };
    const Case cases[] = {
        {Quote("XYZ", "12345", "45.250", "44.125", "44.875", "05/14"), true},
        {"  " + Quote("XYZ", "1", "1.000", "1.000", "1.000"), false},  // shifted: its point in 25
        {"A.B   12 45.250", false},                                   // an earlier point
        {std::string(22, ' ') + ".", true},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsQuoteLine(c.Line), c.Quote) << c.Line;
    // A point in any column before 23 makes it none; a byte that is a point
    // with its high bit set does not.
    const std::string line = Quote("XYZ", "12345", "45.250", "44.125", "44.875", "05/14");
    for (size_t column = 1; column < QuotePointColumn; ++column) {
        std::string earlier = line;
        earlier[column - 1] = '.';
        EXPECT_FALSE(IsQuoteLine(earlier)) << column;
        earlier[column - 1] = (char)('.' | 0x80);
        EXPECT_TRUE(IsQuoteLine(earlier)) << column;
    }
}

TEST(QuoteLine, FieldsAreCutAtTheirColumnsFromTheFirstNonBlank) {
    QuoteFields q = CutQuoteLine(Quote("ABC D", "1234", "9.875", "9.500", "10.125", "15:42"), 100);
    EXPECT_EQ(q.TextAt, 0u);
    EXPECT_EQ(q.Symbol, "ABC_D");
    // The second argument multiplies the volume: 1234 x 100 = 123400.
    EXPECT_EQ(q.Volume, 123400.0f);
    EXPECT_EQ(q.Price1, 9.875f);
    EXPECT_EQ(q.Price2, 9.5f);
    EXPECT_EQ(q.Price3, 10.125f);
    EXPECT_EQ(q.DateColumns, "15:42");

    // Leading blanks move every field with the text; only the first blank
    // inside the symbol becomes "_".
    q = CutQuoteLine("   " + Quote("A B C", "7", "1.000", "2.000", "3.000", "05/14"), 1);
    EXPECT_EQ(q.TextAt, 3u);
    EXPECT_EQ(q.Symbol, "A_B C");
    EXPECT_EQ(q.Volume, 7.0f);
    EXPECT_EQ(q.Price3, 3.0f);
    EXPECT_EQ(q.DateColumns, "05/14");
}

TEST(QuoteLine, ALineThatEndsEarlyGivesWhatItHas) {
    std::string line = Quote("XYZ", "5", "1.500", "2.500", "3.500", "05/14");
    // DateColumn counts from 1, so the date starts at index DateColumn - 1 and a prefix of
    // DateColumn + 1 characters keeps two of it.
    QuoteFields q = CutQuoteLine(line.substr(0, DateColumn + 1), 1);  // two characters of the date
    EXPECT_EQ(q.DateColumns, "05");
    q = CutQuoteLine(line.substr(0, Price2Column + 5), 1);  // "   2.5": cut inside the second price
    EXPECT_EQ(q.Price1, 1.5f);
    EXPECT_EQ(q.Price2, 2.5f);
    EXPECT_EQ(q.Price3, 0.0f);
    EXPECT_EQ(q.DateColumns, "");
}

}  // namespace
