// The number reading and the record writing against the oracle's strtod
// reading and exact decimal arithmetic (tests/support/number_oracle.h). The
// input is a quote's four fields of eight characters (volume, three
// prices), a volume factor as four bytes, then any text: each field and the
// text read to the same double bit for bit; a value beyond a float keeps
// the value before it; the quote line of these fields gives the oracle's
// record line, byte for byte, whether it is drawn from the bytes as they
// are or as the capture's plain fields.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/numval.h"
#include "conversion/quotelineseam.h"
#include "conversion/recfmt.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/number_oracle.h"

namespace {

void SameReading(const char* text, size_t n, double& value) {
    value = NumericValue(text, n);
    double general = oracle::NumericValue(text, n);
    if (std::memcmp(&value, &general, sizeof value) != 0) Fail("readings differ", std::string(text, n));
}

// A quote text of these four fields, after a quote whose numbers were
// before: its record line is the oracle's, where a value beyond a float
// keeps the one before it.
void SameLine(const std::string& fields, float factor, const float (&before)[4]) {
    std::string text = "SYM      " + fields.substr(0, 8) + " " + fields.substr(8, 8) + "  " + fields.substr(16, 8) +
                       "  " + fields.substr(24, 8) + "                05/14";
    QuoteNumbers q;
    q.Volume = before[0];
    q.Price1 = before[1];
    q.Price2 = before[2];
    q.Price3 = before[3];
    ReadQuoteNumbers(CutQuoteView(text), factor, q);
    float want[4];
    double read[4];
    for (int i = 0; i < 4; ++i) read[i] = oracle::NumericValue(fields.data() + 8 * i, 8);
    read[0] *= (double)factor;
    for (int i = 0; i < 4; ++i) want[i] = oracle::FitsSingle(read[i]) ? (float)read[i] : before[i];
    const float got[4] = {q.Volume, q.Price1, q.Price2, q.Price3};
    if (std::memcmp(got, want, sizeof got) != 0) Fail("numbers differ", text);
    std::string line;
    QuoteRecordLineInto(line, "1992-05-14", q.Price1, q.Price2, q.Price3, q.Volume);
    std::string expected = oracle::Record("1992-05-14", want[1], want[2], want[3], want[0]) + "\r\n";
    if (line != expected) Fail("record line differs", text + " | " + line + " / " + expected);
    if (!IsWholeRecord(line)) Fail("not a whole record", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string fields = input.substr(0, 32);
    fields.resize(32, ' ');
    double read[4];
    for (int i = 0; i < 4; ++i) SameReading(fields.data() + 8 * i, 8, read[i]);
    float factor = 1;
    if (size >= 36) std::memcpy(&factor, data + 32, sizeof factor);
    if (!(factor > 0) || factor > 1e6f) factor = 1;
    if (size > 36) {
        double any;
        SameReading(input.data() + 36, size - 36, any);
    }

    // The factor 1 as often as not; the numbers before of a plain quote.
    if (size < 36 || (data[32] & 1)) factor = 1;
    const float before[4] = {12345, 45.25f, 44.125f, 44.875f};
    SameLine(fields, factor, before);
    // The same bytes drawn as plain fields: leading blanks, then digits, a
    // price's point in its place, where a byte of 0xF0 or more keeps its
    // own character, so that forms just outside come too.
    std::string drawn = fields;
    for (int k = 0; k < 4; ++k) {
        int blanks = (unsigned char)fields[8 * k] % (k == 0 ? 9 : 5);
        for (int i = 0; i < 8; ++i) {
            unsigned char c = (unsigned char)fields[8 * k + i];
            char plain = i < blanks ? ' ' : k > 0 && i == 4 ? '.' : (char)('0' + c % 10);
            drawn[8 * k + i] = c >= 0xF0 ? (char)c : plain;
        }
    }
    SameLine(drawn, 1, before);
    return 0;
}
