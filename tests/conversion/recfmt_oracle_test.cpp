// The record writing against the exact decimal arithmetic of
// support/number_oracle.h: RECFMT's template, FormatRecord's text and the
// record line of QuoteRecordLineInto (its whole-number path and the
// template's) byte for byte, for the capture's prices and volumes and for
// any float.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "base/numval.h"
#include "conversion/recfmt.h"
#include "support/number_oracle.h"
#include "support/sanitized.h"

namespace {

using support::Sanitized;

// A price field as the capture writes it: eight characters, three decimals.
void PriceText(long thousandths, char (&text)[9]) {
    std::memset(text, ' ', 8);
    text[8] = 0;
    int at = 7;
    for (int k = 0; k < 3; ++k, thousandths /= 10) text[at--] = (char)('0' + thousandths % 10);
    text[at--] = '.';
    do {
        text[at--] = (char)('0' + thousandths % 10);
        thousandths /= 10;
    } while (thousandths > 0);
}

// The record of these values three ways: the oracle's, RECFMT's template
// filled by FormatRecord, and QuoteRecordLineInto's line into a string
// that held a longer record before.
void ExpectSameRecord(const std::string& date, float p1, float p2, float p3, float volume) {
    std::string want = oracle::Record(date, p1, p2, p3, volume);
    std::string t;
    RECFMT(p1, volume, t);
    ASSERT_EQ(t, oracle::Template(oracle::PriceWidth(p1), oracle::VolumeWidth(volume))) << p1 << " " << volume;
    ASSERT_EQ(FormatRecord(t, date, p1, p2, p3, volume), want) << p1 << " " << p2 << " " << p3 << " " << volume;
    std::string line(RecordMaxLength + 2, 'x');
    QuoteRecordLineInto(line, date, p1, p2, p3, volume);
    ASSERT_EQ(line, want + "\r\n") << p1 << " " << p2 << " " << p3 << " " << volume;
}

// Every price of up to four whole digits and three decimals (every 13th
// under the sanitizers), read and written as the oracle reads and writes it,
// with a volume of each width.
TEST(RecordLine, EveryCapturePriceAsTheExactArithmetic) {
    const long step = Sanitized ? 13 : 1;
    const float volumes[] = {0, 7, 12345, 9999999, 12345678, 99999999.0f};
    std::string volumeFields[6];
    for (int k = 0; k < 6; ++k) volumeFields[k] = oracle::Field(volumes[k], oracle::VolumeWidth(volumes[k]), false);
    size_t widths[10000] = {};  // n of each whole part, from the oracle's NumberText
    std::string t, line;
    for (long i = 0; i < 10000000; i += step) {
        char text[9];
        PriceText(i, text);
        double value = NumericValue(text, 8);
        ASSERT_EQ(value, oracle::NumericValue(text, 8)) << text;
        float price = (float)value;
        long whole = i / 1000;
        if (widths[whole] == 0) widths[whole] = oracle::PriceWidth(price);
        std::string field = oracle::Field(price, widths[whole], true);
        std::string want = "\"1992-05-14\"," + field + "," + field + "," + field + "," + volumeFields[i % 6];
        float volume = volumes[i % 6];
        if (i % 16 == 0) {  // the template's path for all: AnyValuesAsTheExactArithmetic
            RECFMT(price, volume, t);
            ASSERT_EQ(FormatRecord(t, "1992-05-14", price, price, price, volume), want) << text;
        }
        QuoteRecordLineInto(line, "1992-05-14", price, price, price, volume);
        ASSERT_EQ(line, want + "\r\n") << text;
    }
}

// Records of random floats: bit patterns of every kind, values near the
// capture's (halfway cases among them), whole and scaled volumes.
TEST(RecordLine, AnyValuesAsTheExactArithmetic) {
    std::mt19937 random(2026);
    auto any = [&]() {
        float x;
        switch (random() % 6) {
            case 0: {
                uint32_t bits = random();
                std::memcpy(&x, &bits, sizeof x);
                break;
            }
            case 1:  // a dyadic value: halfway cases at the last decimal
                x = (float)((int)(random() % 20000001) - 10000000) / (float)(1u << (random() % 24));
                break;
            case 2:  // a capture price
                x = (float)oracle::NumericValue(std::to_string(random() % 10000) + "." +
                                                std::to_string(random() % 1000));
                break;
            case 3:  // a volume, possibly scaled
                x = (float)((double)(random() % 100000000) * (random() % 2 ? 1.0 : 0.37));
                break;
            case 4:  // near the edges of the whole-number range and of the widths
                x = std::ldexp(1.0f + (float)(random() % 1000) / 1000, (int)(random() % 90) - 45);
                break;
            default:
                x = (float)std::pow(10.0, (double)(random() % 2400) / 100 - 12);
                break;
        }
        return random() % 5 == 0 ? -x : x;
    };
    const int records = Sanitized ? 60000 : 300000;
    for (int i = 0; i < records; ++i) {
        float v[4] = {any(), any(), any(), any()};
        ASSERT_NO_FATAL_FAILURE(ExpectSameRecord("1992-05-14", v[0], v[1], v[2], v[3]));
        ASSERT_EQ(NumberText(v[1]), oracle::NumberText(v[1])) << v[1];
    }
}

// The values where the whole-number path meets the template's: 2^40 and its
// neighbours, the seven-digit bounds of the widths, halfway cases.
TEST(RecordLine, AtTheEdgesOfTheWholeNumberPath) {
    const float edges[] = {0x1p40f, std::nextafter(0x1p40f, 0.0f), 0x1p39f, 9999999.0f, 10000000.0f, 9999999.5f,
                           99999995.0f, 12345675.0f, 0.0005f, 0.0015f, 2.0005f, 9.9995f, 9.9996f, 0x1p-149f,
                           -0.0f, -0.4f, -0.5f, -0.9999f, -9.5f, 1e12f, 123456789012.0f};
    for (float a : edges)
        for (float b : edges) {
            ASSERT_NO_FATAL_FAILURE(ExpectSameRecord("1992-05-14", a, b, -b, b));
            ASSERT_NO_FATAL_FAILURE(ExpectSameRecord("1992-05-14", -a, a, b, -a));
        }
}

// Date texts of every length.
TEST(RecordLine, DatesOfAnyLengthAsTheOracle) {
    std::string date;
    for (int length = 0; length <= 14; ++length) {
        ASSERT_NO_FATAL_FAILURE(ExpectSameRecord(date, 45.25f, 44.125f, 44.875f, 12345));
        date += (char)('0' + length % 10);
    }
}

// The oracle itself on the worked examples and edge cases of the record,
// so that it cannot drift along with the program.
TEST(NumberOracle, GivesTheRecordsOfTheWorkedExamples) {
    EXPECT_EQ(oracle::Record("1992-05-14", 45.25f, 44.125f, 44.875f, 12345),
              "\"1992-05-14\",45.250,44.125,44.875,12345");
    EXPECT_EQ(oracle::Record("1992-05-14", 9.875f, 9.5f, 10.125f, 123400), "\"1992-05-14\",9.875,9.500,%10.125,123400");
    EXPECT_EQ(oracle::Field(9.9996f, 1, true), "%10.000");
    EXPECT_EQ(oracle::Field(0.5f, 1, true), "0.500");
    EXPECT_EQ(oracle::Field(-0.5f, 1, true), "-.500");
    EXPECT_EQ(oracle::Field(-12.5f, 2, true), "%-12.500");
    EXPECT_EQ(oracle::Field(12000000, 7, false), "%12000000");
    EXPECT_EQ(oracle::NumberText(12345678), " 1.234568E+07");
    EXPECT_EQ(oracle::NumberText(1234.4f), " 1234.4");
    EXPECT_EQ(oracle::NumberText(0.5f), " .5");
    EXPECT_EQ(oracle::NumberText(10000000), " 1E+07");
    EXPECT_EQ(oracle::NumberText(9999999.5f), " 1E+07");
    EXPECT_EQ(oracle::NumberText(-45), "-45");
    EXPECT_EQ(oracle::NumberText(1e-8f), " 1E-08");
    EXPECT_EQ(oracle::NumericValue("1-"), 1);
    EXPECT_EQ(oracle::NumericValue(" -5"), -5);
    EXPECT_EQ(oracle::NumericValue("2D3x"), 2000);
    EXPECT_EQ(oracle::NumericValue("7E"), 7);
    EXPECT_TRUE(std::isinf(oracle::NumericValue("1E99999999999")));
    EXPECT_FALSE(oracle::FitsSingle(1e39));
    EXPECT_TRUE(oracle::FitsSingle(3.4028235e38));
}

}  // namespace
