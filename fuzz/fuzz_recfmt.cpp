// RECFMT, FormatRecord, NumberText and the record line on any float values
// (NaN, infinities, huge, tiny, negative zero): the template, the text and
// the line are the oracle's exact decimal arithmetic
// (tests/support/number_oracle.h), byte for byte; a record of finite
// values is one whole record of the format, ASCII and bounded. Bytes after
// the four values are a template of their own, which gives a bounded text.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "conversion/recfmt.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/number_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    float v[4] = {0, 0, 0, 0};
    std::memcpy(v, data, size < sizeof v ? size : sizeof v);
    std::string other;
    if (size > sizeof v) other.assign(reinterpret_cast<const char*>(data) + sizeof v, size - sizeof v);
    if (other.size() > 512) other.resize(512);

    std::string t;
    RECFMT(v[0], v[3], t);
    if (t != oracle::Template(oracle::PriceWidth(v[0]), oracle::VolumeWidth(v[3]))) Fail("templates differ", t);
    std::string record = FormatRecord(t, "1992-05-14", v[0], v[1], v[2], v[3]);
    std::string want = oracle::Record("1992-05-14", v[0], v[1], v[2], v[3]);
    if (record != want) Fail("records differ", record + " / " + want);
    std::string line;
    QuoteRecordLineInto(line, "1992-05-14", v[0], v[1], v[2], v[3]);
    if (line != want + "\r\n") Fail("record line differs", line + " / " + want);
    for (float x : v)
        if (NumberText(x) != oracle::NumberText(x)) Fail("NumberText", NumberText(x) + " / " + oracle::NumberText(x));

    bool finite = true;
    for (float x : v) finite = finite && std::isfinite(x);
    if (finite && !IsWholeRecord(line)) Fail("not a whole record", record);
    if (record.size() > RecordMaxLength) Fail("record too long", record);
    for (unsigned char c : record)
        if (c < 32 || c > 126) Fail("not ASCII", record);

    std::string any = FormatRecord(other, "1992-05-14", v[1], v[2], v[0], v[3]);
    if (any.size() > other.size() + 4 * 50) Fail("template text too long", other);
    return 0;
}
