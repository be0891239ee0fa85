// The record line made from the text of a quote's plain fields against the
// line of the general reading and formatting (support/number_oracle.h):
// the same bytes wherever the plain form is taken, and the forms just
// outside it left to the general routines.
#include "conversion/plainquote.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "conversion/quotelineseam.h"
#include "support/capture_line.h"
#include "support/number_oracle.h"

namespace {

// A quote text of these eight-character fields at their columns.
std::string Fields(const std::string& volume, const std::string& p1, const std::string& p2, const std::string& p3) {
    std::string line = Quote("ABC", "0", "0.000", "0.000", "0.000", "05/14");
    line.replace(VolumeColumn - 1, NumberWidth, volume);
    line.replace(Price1Column - 1, NumberWidth, p1);
    line.replace(Price2Column - 1, NumberWidth, p2);
    line.replace(Price3Column - 1, NumberWidth, p3);
    return line;
}

// The record line of the general reading and formatting.
std::string GeneralLine(const std::string& line, float factor) {
    QuoteFields q = CutQuoteLine(line, factor);
    std::string t;
    oracle::RECFMT(q.Price1, q.Volume, t);
    return oracle::FormatRecord(t, "1992-05-14", q.Price1, q.Price2, q.Price3, q.Volume) + "\r\n";
}

// Whether the plain record is made, and then that it is the general one.
bool SameWherePlain(const std::string& line, float factor) {
    char record[PlainRecordRoom];
    size_t length = PlainQuoteRecordLine(line.data(), line.size(), factor, "1992-05-14", record);
    if (length > 0) {
        EXPECT_EQ(std::string(record, length), GeneralLine(line, factor)) << line;
    }
    return length > 0;
}

TEST(PlainQuote, TheFormsAtItsEdgesAsTheGeneralRecord) {
    struct Case {
        std::string Volume, P1, P2, P3;
        float Factor;
        bool Plain;
    };
    const Case cases[] = {
        {"  416370", " 109.374", " 101.975", " 107.230", 1, true},
        {" 9999999", "9999.999", "   0.001", "    .500", 1, true},   // the widest volume, no whole digits
        {"       0", "    .000", "   0.000", "0000.000", 1, true},   // zeros: "0" shown
        {"        ", "   5.000", "  15.250", "1234.567", 1, true},   // no volume; wider prices after "%"
        {"00000012", "0012.340", "  12.340", "   9.999", 1, true},   // leading zeros dropped
        {"   12345", "  0.5000", "   1.000", "   1.000", 1, false},  // four decimals
        {"12345678", "   1.000", "   1.000", "   1.000", 1, false},  // eight digits: 10^7 or more
        {"  1234.5", "   1.000", "   1.000", "   1.000", 1, false},  // a point in the volume
        {"   12 34", "   1.000", "   1.000", "   1.000", 1, false},  // a blank after a digit
        {"    1234", "  -1.000", "   1.000", "   1.000", 1, false},  // a sign
        {"    1234", "   1.000", "   1.00 ", "   1.000", 1, false},  // a blank among the decimals
        {"    1234", "   1.000", "   1.000", "12345.00", 1, false},  // five whole digits
        {"    1234", "   1.000", "   1.000", "   1.0E1", 1, false},  // an exponent
        {"    1234", "   1.000", "   1.000", "   1.000", 100, false}, // a volume factor
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameWherePlain(Fields(c.Volume, c.P1, c.P2, c.P3), c.Factor), c.Plain)
            << c.Volume << "|" << c.P1 << "|" << c.P2 << "|" << c.P3;

    // A text that ends inside the third price is never plain.
    std::string line = Fields("    1234", "   1.000", "   1.000", "   1.000");
    EXPECT_FALSE(SameWherePlain(line.substr(0, Price3Column + NumberWidth - 2), 1));
}

// Random fields of the plain form and near it: every record line made from
// their text is the general one, and most of the plain ones are taken.
TEST(PlainQuote, RandomFieldsAsTheGeneralRecord) {
    std::mt19937 random(26);
    const char Alphabet[] = "         0000123456789.-+E";
    auto field = [&](bool price) {
        std::string f(8, ' ');
        if (random() % 4 == 0) {
            for (char& c : f) c = Alphabet[random() % (sizeof Alphabet - 1)];
            return f;
        }
        long whole = (long)(random() % (price ? 10000 : 10000000)) >> (random() % 24);
        std::string text = std::to_string(whole);
        if (price) text += "." + std::to_string(1000 + random() % 1000).substr(1);
        if (price && whole == 0 && random() % 2) text.erase(0, 1);
        return f.replace(8 - text.size(), text.size(), text);
    };
    int plain = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string line = Fields(field(false), field(true), field(true), field(true));
        if (SameWherePlain(line, random() % 8 == 0 ? 0.5f : 1)) ++plain;
    }
    EXPECT_GT(plain, 50000);
}

}  // namespace
