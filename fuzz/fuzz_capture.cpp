// A capture text through the whole conversion into a temporary data
// directory. Every line written to a .STK file must be one whole record,
// every stored record must be in a file, and nothing may be created outside
// the data directory.
#include <cstdint>
#include <cstring>

#include "base/dateseam.h"
#include "base/errtrap.h"
#include "base/globals.h"
#include "base/globalsseam.h"
#include "console/screen.h"
#include "console/tone.h"
#include "conversion/convert.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = FuzzRoot();
    static const std::string dataDir = root + "/data";
    static const std::string capture = root + "/CAPTURE.TXT";
    static bool made = [] { return mkdir(dataDir.c_str(), 0755) == 0; }();
    if (!made) std::abort();

    // The first byte picks the echo and the volume factor.
    uint8_t mode = size > 0 ? data[0] : 0;
    if (size > 0) {
        ++data;
        --size;
    }
    static const float Factors[] = {1, 100, 0.1f, 1e30f, 3.4e38f, 1e-30f, 7, 0.5f};
    WriteBytes(capture, data, size);

    ResetScreen();
    ResetGlobals();
    for (int i = 0; i < 32; ++i) Palette[i] = (int16_t)(i & 15);
    SetDateForTests("05-14-1992");
    BeepTicks = 0;
    ErrorStage = StageConvert;
    float echo = (mode & 1) ? -1 : 0;
    float factor = Factors[(mode >> 1) & 7];
    // The data path as the settings give it: a DOS path with its backslash.
    std::string dataPath = dataDir + "\\";
    ConvertResult result = CONVERT(capture, dataPath, echo, factor);

    // Only the data directory and the capture beside it.
    for (const std::string& n : DirNames(root))
        if (n != "data" && n != "CAPTURE.TXT") Fail("file outside the data directory", n);
    long records = 0;
    for (const std::string& n : DirNames(dataDir)) {
        std::string path = dataDir + "/" + n;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) Fail("not a regular file", n);
        if (n.size() < 5 || n.compare(n.size() - 4, 4, ".STK") != 0) Fail("not a .STK file", n);
        std::vector<std::string> lines;
        if (!SplitRecords(ReadBytes(path), lines)) Fail("bytes after the last record", n);
        for (const std::string& line : lines)
            if (!IsWholeRecord(line)) Fail("not a whole record", n + ": " + line);
        records += (long)lines.size();
        unlink(path.c_str());
    }
    if (records != result.RecordsStored) Fail("records stored", std::to_string(records));
    return 0;
}
