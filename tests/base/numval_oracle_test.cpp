// The number reader against the oracle's reading by strtod
// (support/number_oracle.h): the same double, bit for bit, and so the same
// 32-bit float or the same failing step, for any text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "base/numval.h"
#include "support/number_oracle.h"

namespace {

uint64_t Bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

uint32_t Bits(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

void ExpectSameReading(const std::string& text) {
    double fast = NumericValue(text.data(), text.size());
    double general = oracle::NumericValue(text.data(), text.size());
    ASSERT_EQ(Bits(fast), Bits(general)) << '"' << text << '"';
    float single = -1;  // kept when the value does not fit
    TakeSingle(fast, single);
    if (oracle::FitsSingle(general)) {
        ASSERT_EQ(Bits(single), Bits((float)general)) << '"' << text << '"';
    } else {
        ASSERT_EQ(single, -1) << '"' << text << '"';
    }
}

// Field shapes the eight-character reading takes or must turn away.
TEST(NumericValue, EdgeFieldsReadAsTheGeneralReading) {
    const char* cases[] = {
        "        ", "       0", "0       ", "  45.250", "45.250  ", " 1234567", "12345678", "99999999",
        "9999.999", "0000.001", "   0.000", "       .", ".       ", "..      ", "  1.2.3 ", "1.234567",
        ".1234567", "1234567.", "  -4.250", "  +4.250", " -0.000 ", "   1E3  ", "  1.5e-2", "   2D2  ",
        "  12 34 ", "1,234.50", "\t   1.25", "   1.25\t", "  4.25E ", "   -    ", "   abc  ", "0.1e400 ",
        "  45/250", "  45:250", "  4@.250", "  4 .250", "000000.5", "9.999999", "  16777217", "1",
        "",         "  12.5",   "123456789", "00000000000000000001.5", "1E39", "-3.5E38", "3.4028235E38",
        "340282356779733661637539395458142568448", "8D42", "1E-46",
    };
    for (const char* c : cases) ExpectSameReading(c);
    ExpectSameReading(std::string(" 5\0" "4.250", 8));  // a NUL is no exponent letter
}

// Random texts of the characters a field can hold, eight wide and of other
// widths, most of them plain numbers.
TEST(NumericValue, RandomFieldsReadAsTheGeneralReading) {
    std::mt19937_64 random(1992);
    const std::string some = "0123456789 .-+eEdD,x\t";
    for (int i = 0; i < 400000; ++i) {
        size_t width = i % 4 == 0 ? random() % 24 : 8;
        std::string text;
        if (i % 3 == 0) {
            for (size_t k = 0; k < width; ++k) text += some[random() % some.size()];
        } else {
            // Blanks, digits and at most a point, as the capture writes them.
            size_t blanks = random() % (width + 1);
            text.assign(blanks, ' ');
            size_t point = blanks + random() % (width - blanks + 2);
            for (size_t k = blanks; k < width; ++k) text += k == point ? '.' : (char)('0' + random() % 10);
            if (random() % 8 == 0 && !text.empty()) text[random() % text.size()] = some[random() % some.size()];
        }
        ExpectSameReading(text);
    }
}

}  // namespace
