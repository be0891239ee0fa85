// The number reading and the record formatting against the general
// routines they replaced (tests/support/number_oracle.h). The input is a
// quote's four fields of eight characters (volume, three prices), a volume
// factor as four bytes, then any text: each field and the text read to the
// same double bit for bit, the record built from the fields to the same
// template and text, byte for byte; and a quote line of these fields to
// the same record line, whether made from the fields' text or not.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/numval.h"
#include "conversion/plainquote.h"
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

// A quote text of these four fields: its record line from the fields' text,
// where their form allows, is the one of the general reading and formatting.
void SamePlainLine(const std::string& fields, float factor) {
    std::string text = "SYM      " + fields.substr(0, 8) + " " + fields.substr(8, 8) + "  " + fields.substr(16, 8) +
                       "  " + fields.substr(24, 8) + "                05/14";
    char plain[PlainRecordRoom];
    size_t length = PlainQuoteRecordLine(text.data(), text.size(), factor, "1992-05-14", plain);
    if (length == 0) return;
    QuoteFields q = CutQuoteLine(text, factor);
    std::string t;
    oracle::RECFMT(q.Price1, q.Volume, t);
    std::string line = oracle::FormatRecord(t, "1992-05-14", q.Price1, q.Price2, q.Price3, q.Volume) + "\r\n";
    if (std::string(plain, length) != line) Fail("plain record line differs", text + " | " + line);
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

    float volume = ToSingle((double)factor * read[0]);
    float prices[3] = {ToSingle(read[1]), ToSingle(read[2]), ToSingle(read[3])};
    std::string t, want;
    RECFMT(prices[0], volume, t);
    oracle::RECFMT(prices[0], volume, want);
    if (t != want) Fail("templates differ", fields + " | " + t + " / " + want);
    std::string record = FormatRecord(t, "1992-05-14", prices[0], prices[1], prices[2], volume);
    std::string general = oracle::FormatRecord(want, "1992-05-14", prices[0], prices[1], prices[2], volume);
    if (record != general) Fail("records differ", fields + " | " + record + " / " + general);
    // The room of a longer record used again.
    std::string again(200, 'x');
    FormatRecordInto(again, t, "1992-05-14", prices[0], prices[1], prices[2], volume);
    if (again != general) Fail("record into differs", again + " / " + general);
    std::string line = general + "\r\n";
    std::string made;
    QuoteRecordLineInto(made, "1992-05-14", prices[0], prices[1], prices[2], volume);
    if (made != line) Fail("record line differs", made + " / " + line);
    // The fields at their columns of a quote text, the factor 1 as often as
    // not; and the same bytes drawn as plain fields: leading blanks, then
    // digits, a price's point in its place, where a byte of 0xF0 or more
    // keeps its own character, so that forms just outside come too.
    if (size < 36 || (data[32] & 1)) factor = 1;
    SamePlainLine(fields, factor);
    std::string drawn = fields;
    for (int k = 0; k < 4; ++k) {
        int blanks = (unsigned char)fields[8 * k] % (k == 0 ? 9 : 5);
        for (int i = 0; i < 8; ++i) {
            unsigned char c = (unsigned char)fields[8 * k + i];
            char plain = i < blanks ? ' ' : k > 0 && i == 4 ? '.' : (char)('0' + c % 10);
            drawn[8 * k + i] = c >= 0xF0 ? (char)c : plain;
        }
    }
    SamePlainLine(drawn, 1);
    return 0;
}
