// The record formatting against the general formatting it replaced
// (support/number_oracle.h): the same template and the same record text,
// byte for byte, for the capture's prices and volumes and for any float.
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

// Every price of up to four whole digits and three decimals (every 13th
// under the sanitizers): read as the general reading reads it, then the
// record's three price fields as the general formatting writes them.
TEST(FormatRecord, EveryCapturePriceAsTheGeneralFormatting) {
    const long step = Sanitized ? 13 : 1;
    std::string recordTemplate, record, want;
    int widths[10000] = {};  // n of each whole part, from the general NumberText
    for (long i = 0; i < 10000000; i += step) {
        char text[9];
        PriceText(i, text);
        double value = NumericValue(text, 8);
        ASSERT_EQ(value, oracle::NumericValue(text, 8)) << text;
        float price = ToSingle(value);
        long whole = i / 1000;
        if (widths[whole] == 0) widths[whole] = (int)oracle::NumberText(std::trunc(price)).size() - 1;

        RECFMT(price, 12345, recordTemplate);
        FormatRecordInto(record, recordTemplate, "1992-05-14", price, price, price, 12345);
        want.assign("\"1992-05-14\"");
        std::string field;
        oracle::AppendNumber(field, price, widths[whole], 3, true);
        for (int k = 0; k < 3; ++k) want.append(",").append(field);
        want.append(",12345");
        ASSERT_EQ(record, want) << text;
    }
}

// Records of random floats: bit patterns of every kind, values near the
// capture's (halfway cases among them), whole and scaled volumes. The same
// template and text as the general routines, also when the record string
// is used again and held a longer record before.
TEST(FormatRecord, AnyValuesAsTheGeneralFormatting) {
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
                x = ToSingle(oracle::NumericValue(std::to_string(random() % 10000) + "." +
                                                  std::to_string(random() % 1000)));
                break;
            case 3:  // a volume, possibly scaled
                x = ToSingle((double)(random() % 100000000) * (random() % 2 ? 1.0 : 0.37));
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
    std::string recordTemplate, wantTemplate, record(300, 'x');
    const int records = Sanitized ? 60000 : 300000;
    for (int i = 0; i < records; ++i) {
        float v[4] = {any(), any(), any(), any()};
        RECFMT(v[0], v[3], recordTemplate);
        oracle::RECFMT(v[0], v[3], wantTemplate);
        ASSERT_EQ(recordTemplate, wantTemplate) << v[0] << " " << v[3];
        std::string want = oracle::FormatRecord(wantTemplate, "1992-05-14", v[0], v[1], v[2], v[3]);
        ASSERT_EQ(FormatRecord(recordTemplate, "1992-05-14", v[0], v[1], v[2], v[3]), want)
            << v[0] << " " << v[1] << " " << v[2] << " " << v[3];
        FormatRecordInto(record, recordTemplate, "1992-05-14", v[0], v[1], v[2], v[3]);
        ASSERT_EQ(record, want);
        // The record line straight from the values, with no template.
        QuoteRecordLineInto(record, "1992-05-14", v[0], v[1], v[2], v[3]);
        ASSERT_EQ(record, want + "\r\n") << v[0] << " " << v[1] << " " << v[2] << " " << v[3];
        ASSERT_EQ(NumberText(v[1]), oracle::NumberText(v[1])) << v[1];
    }
}

// Date texts of every length on the record's own template.
TEST(FormatRecord, DatesOfAnyLengthAsTheGeneralFormatting) {
    std::string t, record;
    RECFMT(45.25f, 12345, t);
    std::string date;
    for (int length = 0; length <= 14; ++length) {
        FormatRecordInto(record, t, date, 45.25f, 44.125f, 44.875f, 12345);
        EXPECT_EQ(record, oracle::FormatRecord(t, date, 45.25f, 44.125f, 44.875f, 12345)) << date;
        date += (char)('0' + length % 10);
    }
}

}  // namespace
