#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "base/numval.h"
#include "conversion/recfmt.h"
#include "store/fileend.h"

namespace {

const float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

struct TextCase {
    float X;
    const char* Text;
};

TEST(NumberText, SevenSignificantDigitsFixedOrScientific) {
    // The first character is a blank or the minus sign, and a whole part of zero is not written,
    // so 0.5 gives " .5". Whole numbers stay fixed up to seven digits: 9999999 is written out, 1e7
    // turns scientific. 12345678 has eight digits and is rounded to seven, 1.234568E+07.
    const TextCase cases[] = {
        {45, " 45"},
        {12345, " 12345"},
        {1234.4f, " 1234.4"},
        {0.5f, " .5"},
        {0.1f, " .1"},
        {0, " 0"},
        {-0.0f, " 0"},
        {-12, "-12"},
        {100, " 100"},
        {9999999, " 9999999"},
        {1e7f, " 1E+07"},
        {12000000, " 1.2E+07"},
        {12345678, " 1.234568E+07"},
        {-12345678, "-1.234568E+07"},
        {1234567.5f, " 1234568"},     // halfway: away from zero
        {1234568.5f, " 1234569"},
        {-1234568.5f, "-1234569"},
        {9999999.5f, " 1E+07"},        // rounding adds a digit
        {0.001f, " .001"},
        {1e-7f, " .0000001"},
        {1e-8f, " 1E-08"},
        {1.5e-8f, " 1.5E-08"},
        {FLT_MAX, " 3.402823E+38"},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        {NaN, " NAN"},
        {Inf, " INF"},
        {-Inf, "-INF"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText(c.X), c.Text) << c.X;
}

std::string PriceMark(int n) { return std::string(n, '#') + ".###"; }
// The date mark is two backslashes around eight blanks, ten positions in all, just enough for
// "1992-05-14". The three price marks share one width n.
std::string Template(int n, int m) {
    return "\"\\        \\\"," + PriceMark(n) + "," + PriceMark(n) + "," + PriceMark(n) + "," + std::string(m, '#');
}

struct WidthCase {
    float Price1, Volume;
    int N, M;
};

TEST(RECFMT, SizesPriceFieldsByTheWholePartAndVolumeByItsText) {
    const WidthCase cases[] = {
        {45.25f, 12345, 2, 5},   {9.875f, 123400, 1, 6},     {0.5f, 0, 1, 1},
        {999.9f, 1, 3, 1},       {1000, 10, 4, 2},           {-12.5f, 1, 2, 1},
        {-9.5f, 1, 1, 1},        {-0.5f, 1, 1, 1},           {-0.0f, 1, 1, 1},
        {1, (float)(0.1 * 12344), 1, 6},                    {1, 12345678, 1, 12},
        {1, 12000000, 1, 7},     {1, 10000000, 1, 5},        {1, 0.5f, 1, 2},
        {NaN, NaN, 3, 3},        {Inf, -Inf, 3, 3},          {FLT_MAX, FLT_MAX, 12, 12},
    };
    for (const auto& c : cases) {
        std::string recordTemplate = "left over";
        RECFMT(c.Price1, c.Volume, recordTemplate);
        EXPECT_EQ(recordTemplate, Template(c.N, c.M)) << c.Price1 << " " << c.Volume;
    }
    std::string t;
    RECFMT(45.25f, 12345, t);
    EXPECT_EQ(t, "\"\\        \\\",##.###,##.###,##.###,#####");
}

struct RecordCase {
    const char* Date;
    float P1, P2, P3, V;
    const char* Record;
};

// The template depends on P1 and V alone, so P2 and P3 must make do with the width that P1 sets:
// after 9.875 the mark is "#.###", and 10.125 comes out as "%10.125".
std::string Record(const RecordCase& c) {
    std::string t;
    RECFMT(c.P1, c.V, t);
    return FormatRecord(t, c.Date, c.P1, c.P2, c.P3, c.V);
}

TEST(FormatRecord, WorkedExamplesAndEdgeCases) {
    const RecordCase cases[] = {
        {"1992-05-14", 45.25f, 44.125f, 44.875f, 12345, "\"1992-05-14\",45.250,44.125,44.875,12345"},
        {"1992-05-14", 9.875f, 9.5f, 10.125f, 123400, "\"1992-05-14\",9.875,9.500,%10.125,123400"},
        // Below 1, and a zero volume.
        {"1992-05-14", 0.5f, 0.25f, 0, 0, "\"1992-05-14\",0.500,0.250,0.000,0"},
        // Rounding adds a whole digit.
        {"1992-05-14", 9, 9.9996f, 9.9994f, 1, "\"1992-05-14\",9.000,%10.000,9.999,1"},
        // 0.1 x 12344 = 1234.4: six positions, rounded to 1234.
        {"1992-05-14", 1, 1, 1, (float)(0.1 * 12344), "\"1992-05-14\",1.000,1.000,1.000,  1234"},
        {"1992-05-14", 1, 1, 1, 12345678, "\"1992-05-14\",1.000,1.000,1.000,    12345678"},
        {"1992-05-14", 1, 1, 1, 12000000, "\"1992-05-14\",1.000,1.000,1.000,%12000000"},
        {"1992-05-14", 1, 1, 1, 10000000, "\"1992-05-14\",1.000,1.000,1.000,%10000000"},
        // Negative values: the "-" takes a position.
        {"1992-05-14", -12.5f, 1.5f, -1.5f, 1, "\"1992-05-14\",%-12.500, 1.500,-1.500,1"},
        {"1992-05-14", 0.5f, -0.5f, -0.0004f, 1, "\"1992-05-14\",0.500,-.500,0.000,1"},
        {"1992-05-14", -9.5f, -9.5f, 5, 1, "\"1992-05-14\",%-9.500,%-9.500,5.000,1"},
        {"1992-05-14", -10, -9.5f, 5, 1, "\"1992-05-14\",%-10.000,-9.500, 5.000,1"},
        {"1992-05-14", -0.0f, -0.0f, 0, -0.0f, "\"1992-05-14\",0.000,0.000,0.000,0"},
        {"1992-05-14", 1, 1, 1, -5, "\"1992-05-14\",1.000,1.000,1.000,%-5"},
        {"1992-05-14", 1, 1, 1, -0.3f, "\"1992-05-14\",1.000,1.000,1.000, 0"},
        // Halfway at the last kept place goes away from zero.
        {"1992-05-14", 1.0625f, 0.0625f, -0.0625f, 2.5f, "\"1992-05-14\",1.063,0.063,-.063,  3"},
        {"1992-05-14", 10, -1.0625f, 2.0005f, 1, "\"1992-05-14\",10.000,-1.063, 2.000,1"},
        {"1992-05-14", 1, 1, 1, 0.5f, "\"1992-05-14\",1.000,1.000,1.000, 1"},
        {"1992-05-14", 1, 1, 1, -2.5f, "\"1992-05-14\",1.000,1.000,1.000, -3"},
        // Digits past the seventh are the value's own.
        {"1992-05-14", 1234567.875f, 1, 1, 123456789.0f, "\"1992-05-14\",1234567.875,      1.000,      1.000,   123456792"},
        // Date texts longer and shorter than the field.
        {"1992-05-14XYZ", 1, 1, 1, 1, "\"1992-05-14\",1.000,1.000,1.000,1"},
        {"92-5-1", 1, 1, 1, 1, "\"92-5-1    \",1.000,1.000,1.000,1"},
        {"", 1, 1, 1, 1, "\"          \",1.000,1.000,1.000,1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Record(c), c.Record) << c.Record;
}

// Values no capture gives but a scaled or broken one can: bounded, plain
// ASCII, never a crash.
TEST(FormatRecord, NonFiniteHugeAndTinyValues) {
    // NAN and INF get the "%" even where the mark has room: a NaN volume has three positions, yet
    // gives "%NAN". Tiny volumes round to 0 but keep the width of their scientific text, so 1e-8,
    // " 1E-08", gives four blanks and a 0.
    const RecordCase cases[] = {
        {"1992-05-14", NaN, 1.5f, Inf, -Inf, "\"1992-05-14\",%NAN,  1.500,%INF,%-INF"},
        {"1992-05-14", 1, NaN, -Inf, NaN, "\"1992-05-14\",1.000,%NAN,%-INF,%NAN"},
        {"1992-05-14", FLT_MAX, 1, 1, FLT_MAX,
         "\"1992-05-14\",%340282346638528859811704183484516925440.000,           1.000,           1.000,"
         "%340282346638528859811704183484516925440"},
        {"1992-05-14", -FLT_MAX, 0, 0, 1,
         "\"1992-05-14\",%-340282346638528859811704183484516925440.000,           0.000,           0.000,1"},
        {"1992-05-14", 1e-30f, 1e-30f, -1e-30f, 1e-8f, "\"1992-05-14\",0.000,0.000,0.000,    0"},
        {"1992-05-14", std::numeric_limits<float>::denorm_min(), 0, 0, std::numeric_limits<float>::denorm_min(),
         "\"1992-05-14\",0.000,0.000,0.000,           0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Record(c), c.Record) << c.Record;
}

// Any finite value, as a reading can give (one beyond a float keeps the
// variable's value, so no record holds an infinity or NaN).
TEST(FormatRecord, AnyBitPatternGivesABoundedAsciiRecord) {
    std::mt19937 random(12345);
    for (int i = 0; i < 200000; ++i) {
        float v[4];
        for (float& x : v) {
            do {
                uint32_t bits = random();
                std::memcpy(&x, &bits, sizeof x);
            } while (!std::isfinite(x));
        }
        std::string record = Record({"1992-05-14", v[0], v[1], v[2], v[3], ""});
        ASSERT_LE(record.size(), RecordMaxLength);
        for (char ch : record) ASSERT_TRUE(ch >= 32 && ch < 127) << record;
        // The end of a file tells a whole record by its form: every record
        // has it, and none cut before its volume does.
        ASSERT_TRUE(FileEndWholeRecord(record.data(), record.size())) << record;
        size_t volumeAt = record.rfind(',') + 1;
        ASSERT_FALSE(FileEndWholeRecord(record.data(), volumeAt - 1 - i % 20)) << record;
    }
}

// A torn record is told from a whole one by this bound, so it must be reached.
TEST(FormatRecord, TheLongestRecordHasRecordMaxLength) {
    // FLT_MAX has 39 digits before the point. The quoted date takes 12 characters, each price 46
    // (comma, "%-", 39 digits, ".000") and the volume 42, so 12 + 3 x 46 + 42 = 192.
    EXPECT_EQ(Record({"1992-05-14", -FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX, ""}).size(), RecordMaxLength);
}

// Against an independent rounding: for a float, x * 1000 is exact in double,
// and std::round rounds half away from zero.
TEST(FormatRecord, PricesAndVolumesMatchExactRounding) {
    std::mt19937 random(777);
    std::uniform_real_distribution<double> exponent(-6, 12);
    for (int i = 0; i < 100000; ++i) {
        float x = (float)std::pow(10.0, exponent(random));
        if (random() & 1) x = -x;
        std::string t;
        RECFMT(x, x, t);
        std::string record = FormatRecord(t, "1992-05-14", x, x, x, x);

        // Working in whole thousandths lets the carry reach the whole part by itself: -1.0625
        // gives -1062.5, rounded to -1063, which is printed as "-", "1" and "063".
        double milli = std::round((double)x * 1000.0);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%s%.0f.%03.0f", milli < 0 ? "-" : "",
                      std::floor(std::fabs(milli) / 1000), std::fmod(std::fabs(milli), 1000));
        // The first price starts at index 13, after the ten date characters, two quotes and a
        // comma. Padding and "%" are skipped and a dropped zero is put back, "-.063" to "-0.063",
        // so that the digits alone are compared.
        std::string price = record.substr(13, record.find(',', 13) - 13);
        size_t lead = price.find_first_not_of(" %");
        std::string digits = price.substr(lead);
        if (digits.rfind("-.", 0) == 0) digits = "-0" + digits.substr(1);
        if (digits == "-0.000") digits = "0.000";
        std::string want = expected;
        if (want == "-0.000") want = "0.000";
        ASSERT_EQ(digits, want) << x;

        double whole = std::round((double)x);
        std::string volume = record.substr(record.rfind(',') + 1);
        volume = volume.substr(volume.find_first_not_of(" %"));
        // The test for zero turns -0.0 into 0.0, since "%.0f" would print "-0" where the record
        // has "0".
        std::snprintf(expected, sizeof expected, "%.0f", whole == 0 ? 0.0 : whole);
        ASSERT_EQ(volume, expected) << x;
    }
}

// Templates the record never uses, and any values: no failure escapes and
// each mark gives a bounded field.
TEST(FormatRecord, AnyTemplateGivesABoundedText) {
    const std::string alphabet = "#.\\ ,\"x";
    std::mt19937 random(4242);
    for (int i = 0; i < 50000; ++i) {
        std::string t;
        int length = (int)(random() % 40);
        for (int k = 0; k < length; ++k) t += alphabet[random() % alphabet.size()];
        float v[4];
        for (float& x : v) {
            uint32_t bits = random();
            std::memcpy(&x, &bits, sizeof x);
        }
        std::string text = FormatRecord(t, "1992-05-14", v[0], v[1], v[2], v[3]);
        // At most four numbers are filled in. Each can add "%-" and 39 whole digits, 41
        // characters, to what its mark already takes up in the template, so 50 for each leaves
        // some room.
        ASSERT_LE(text.size(), t.size() + 4 * 50) << t;
    }
}

TEST(FormatRecord, CopiesLiteralsAndStopsAtAMarkWithoutAValue) {
    EXPECT_EQ(FormatRecord("no marks at all", "1992-05-14", 1, 2, 3, 4), "no marks at all");
    // The date mark here is four wide and takes "ABCD". 1.25 with one decimal is halfway and goes
    // up to 1.3. The last backslash has no partner, so it is copied as a literal.
    EXPECT_EQ(FormatRecord("\\  \\|#.#|##|\\x", "ABCDEF", 1.25f, 2, 3, 4), "ABCD|1.3| 2|\\x");
    // The fifth mark finds no value left, so the text ends there, after the comma before it.
    EXPECT_EQ(FormatRecord("#,#,#,#,#,#", "", 1, 2, 3, 4), "1,2,3,4,");
    EXPECT_EQ(FormatRecord(".##", "", 0.5f, 0, 0, 0), ".50");
    // "-.50" needs four positions and the mark has three, hence the "%".
    EXPECT_EQ(FormatRecord(".##", "", -0.5f, 0, 0, 0), "%-.50");
}

}  // namespace

namespace {

// The record line's whole-number path and the template's give the same
// bytes: for any bit pattern and for values near a capture's.
TEST(QuoteRecordLineInto, IsTheTemplateFilledWithItsLineEnd) {
    std::mt19937 random(2024);
    auto bitsOrNear = [&]() {
        float x;
        if (random() % 3 == 0) {
            uint32_t bits = random();
            std::memcpy(&x, &bits, sizeof x);
        } else {
            // Values near the ones a capture gives, and halfway cases.
            x = (float)((int)(random() % 2000001) - 1000000) / (float)(1u << (random() % 20));
        }
        return x;
    };
    std::string t, line;
    for (int i = 0; i < 200000; ++i) {
        float v[4];
        for (float& x : v) x = bitsOrNear();
        RECFMT(v[0], v[3], t);
        QuoteRecordLineInto(line, "1992-05-14", v[0], v[1], v[2], v[3]);
        ASSERT_EQ(line, FormatRecord(t, "1992-05-14", v[0], v[1], v[2], v[3]) + "\r\n")
            << v[0] << " " << v[1] << " " << v[2] << " " << v[3];
    }
}

}  // namespace
