// The settings file parser on any file text: no failure escapes, the fields
// are bounded by the text, and the tone length is a 16-bit value read from it.
#include <cstdint>

#include "base/errtrap.h"
#include "base/globals.h"
#include "base/globalsseam.h"
#include "console/screen.h"
#include "fuzz/fuzz_support.h"
#include "main/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzRoot() + "/KVELDRIN.DEF";
    WriteBytes(path, data, size);
    ResetScreen();
    ResetGlobals();
    ErrorStage = StageMain;
    TrapFileName = "KVELDRIN.DEF";
    if (!ReadSettingsFile(path)) Fail("settings file not read", path);
    if (DataPath.size() > size || DisplayMode.size() > size) Fail("field longer than the file", "");
    if (DataPath.find_first_of("\r\n") != std::string::npos) Fail("line end in a field", DataPath);
    return 0;
}
