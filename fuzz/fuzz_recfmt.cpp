// RECFMT and FormatRecord on any float values (NaN, infinities, huge, tiny,
// negative zero): the record is one whole record of the format, ASCII and
// bounded, and the whole-number formatting gives what the decimal expansion
// gives. Bytes after the four values are a template of their own.
#include <cstdint>
#include <cstring>
#include <string>

#include "conversion/fastpathseam.h"
#include "conversion/recfmt.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    float v[4] = {0, 0, 0, 0};
    std::memcpy(v, data, size < sizeof v ? size : sizeof v);
    std::string other;
    if (size > sizeof v) other.assign(reinterpret_cast<const char*>(data) + sizeof v, size - sizeof v);
    if (other.size() > 512) other.resize(512);

    std::string t;
    RECFMT(v[0], v[3], t);
    std::string record = FormatRecord(t, "1992-05-14", v[0], v[1], v[2], v[3]);
    std::string text = NumberText(v[0]);
    std::string any = FormatRecord(other, "1992-05-14", v[1], v[2], v[0], v[3]);

    if (!IsWholeRecord(record + "\r\n")) Fail("not a whole record", record);
    if (record.size() > 240) Fail("record too long", record);
    for (unsigned char c : record)
        if (c < 32 || c > 126) Fail("not ASCII", record);
    if (text.empty() || text.size() > 14) Fail("NumberText", text);

    SetRecfmtFastPathForTests(false);
    std::string slowTemplate;
    RECFMT(v[0], v[3], slowTemplate);
    std::string slow = FormatRecord(slowTemplate, "1992-05-14", v[0], v[1], v[2], v[3]);
    std::string slowText = NumberText(v[0]);
    std::string slowAny = FormatRecord(other, "1992-05-14", v[1], v[2], v[0], v[3]);
    SetRecfmtFastPathForTests(true);
    if (slowTemplate != t || slow != record || slowText != text || slowAny != any)
        Fail("fast and exact texts differ", record + " / " + slow + " | " + any + " / " + slowAny);
    return 0;
}
