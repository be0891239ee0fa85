/*
 * Pins how text is read as a double by NumericValue and how that double is narrowed to a float by
 * TakeSingle. Tables fix the grammar and the extremes, and random decimals are held against the C
 * library's strtod. Narrowing reports through its float argument and the global LastErrorCode, so
 * both are set anew before each call and checked after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "base/errtrap.h"
#include "base/globals.h"
#include "base/numval.h"

namespace {

struct NumCase {
    const char* Text;
    double Value;
};

// Reading stops at the first character that cannot continue the number and keeps what came before:
// "1.2.3" gives 1.2, and "1E+" gives 1 as its exponent has no digits. D marks an exponent as E
// does. Leading blanks are skipped, but a tab is not, nor is a blank after the sign: "\t5" and "-
// 5" give 0.
TEST(NumericValue, ReadsTheLeadingNumber) {
    const NumCase cases[] = {
        {"04", 4},          {"-5", -5},          {"1-", 1},            {"", 0},
        {"   45.250", 45.25}, {"+7", 7},         {".5", 0.5},          {"-.5", -0.5},
        {"12.", 12},        {"1E3", 1000},       {"1e3", 1000},        {"2D2", 200},
        {"1.5E-2", 0.015},  {"1E", 1},           {"1E+", 1},           {"3E-x", 3},
        {"12 34", 12},      {"1,234", 1},        {"abc", 0},           {"-", 0},
        {".", 0},           {"- 5", 0},          {"\t5", 0},           {"   ", 0},
        {"1.2.3", 1.2},     {"00012345", 12345}, {"-0", 0},            {"1E-400", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(NumericValue(c.Text), c.Value) << '"' << c.Text << '"';
}

// The exponent 99999999999 does not fit in 32 bits, so it must not wrap while it is gathered. A
// zero mantissa has to win over a huge exponent, as zero times infinity would be NaN.
TEST(NumericValue, HugeExponentsGiveInfinityNeverNaN) {
    EXPECT_EQ(NumericValue("1E400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(NumericValue("-9E99999999999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(NumericValue("0E99999"), 0);
    // The sign bit is asked for, as -0.0 == 0 would let a negative zero pass.
    EXPECT_FALSE(std::signbit(NumericValue("-0.000")));
    std::string manyDigits(5000, '9');
    EXPECT_TRUE(std::isinf(NumericValue(manyDigits)));
    EXPECT_EQ(NumericValue("0." + std::string(5000, '0') + "1"), 0);
}

TEST(NumericValue, IsExactInDoublePrecision) {
    // Read in double, not in single precision.
    EXPECT_EQ(NumericValue("0.1"), 0.1);
    // 2^24 + 1 is the first whole number a float cannot hold: read in single precision it would
    // come out as 16777216.
    EXPECT_EQ(NumericValue("16777217"), 16777217.0);
}

// Plain decimals of every length read exactly as a correctly rounding
// reader (the C library's) reads them, on both sides of the fast reading.
TEST(NumericValue, PlainDecimalsReadAsStrtodReadsThem) {
    // A fixed seed, so that a failing text comes again on the next run.
    std::mt19937_64 random(99);
    for (int i = 0; i < 300000; ++i) {
        std::string text(random() % 3, ' ');
        if (random() % 4 == 0) text += random() % 2 ? '-' : '+';
        // Up to 21 digits before the point and 24 after it, well past the 17 or so a double can
        // tell apart.
        int whole = (int)(random() % 22), fraction = (int)(random() % 25);
        for (int k = 0; k < whole; ++k) text += (char)('0' + random() % 10);
        if (fraction > 0 || random() % 2) text += '.';
        for (int k = 0; k < fraction; ++k) text += (char)('0' + random() % 10);
        // A text without a digit, such as "" or "-.", gives 0 from strtod too, so those need no
        // case of their own.
        double expected = std::strtod(text.c_str(), nullptr);
        if (expected == 0) expected = 0;  // no negative zero
        ASSERT_EQ(NumericValue(text), expected) << '"' << text << '"';
    }
}

// A value beyond a float is a failing step: the trap hears an overflow and
// the variable keeps what it held.
TEST(TakeSingle, RoundsToNearestOrFailsAndKeepsTheVariable) {
    struct Case {
        double Value;
        bool Fits;
        float Stored;
    };
    const Case cases[] = {
        {1234.4, true, 1234.4f},
        {3.4028234e38, true, std::numeric_limits<float>::max()},
        {0x1.fffffefffffffp127, true, std::numeric_limits<float>::max()},  // just below halfway to 2^128
        {0x1.ffffffp127, false, 0},                                       // halfway: rounds to infinity
        {1e39, false, 0},
        {-1e39, false, 0},
        {std::numeric_limits<double>::infinity(), false, 0},
        {std::nan(""), false, 0},
        {1e-46, true, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, or the overflow of one would still show in the next.
        LastErrorCode = 0;
        // No case stores 7.5, so finding it afterwards means that nothing was written.
        float variable = 7.5f;
        TakeSingle(c.Value, variable);
        EXPECT_EQ(variable, c.Fits ? c.Stored : 7.5f) << c.Value;
        EXPECT_EQ(LastErrorCode, c.Fits ? 0 : ErrOverflow) << c.Value;
    }
}

}  // namespace
