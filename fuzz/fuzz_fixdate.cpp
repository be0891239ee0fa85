// FIXDATE on any text: no failure escapes, the result is bounded, and the
// short cut for the common forms gives what the full steps give.
#include <cstdint>
#include <string>

#include "base/errtrap.h"
#include "base/globals.h"
#include "conversion/fastpathseam.h"
#include "conversion/fixdate.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64) return 0;  // a date text comes from five columns and a year
    std::string given(reinterpret_cast<const char*>(data), size);
    ErrorStage = StageConvert;
    std::string fast = given, slow = given;
    FIXDATE(fast);
    SetFixdateFastPathForTests(false);
    FIXDATE(slow);
    SetFixdateFastPathForTests(true);
    if (fast != slow) Fail("short cut differs", given + " -> " + fast + " / " + slow);
    if (fast.size() > given.size() + 10) Fail("result too long", given + " -> " + fast);
    return 0;
}
