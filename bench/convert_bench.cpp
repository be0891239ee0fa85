// Converts one capture with echo off and silent tones, the way an unattended
// run does, and reports records per second and the peak memory.
//
//   ravlet_convert_bench CAPTURE DATADIR
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "console/screen.h"
#include "console/tone.h"
#include "conversion/convert.h"
#include "main/errtrap.h"
#include "main/globals.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CAPTURE DATADIR\n", argv[0]);
        return 2;
    }
    ResetScreen();
    ResetGlobals();
    // Must come after ResetGlobals, which zeroes the palette; here each colour number maps to
    // itself.
    for (int i = 0; i < 32; ++i) Palette[i] = (int16_t)i;
    BeepTicks = 0;
    Tones.Record = false;
    // ERRTRAP draws its missing-file message only under StageMain, so this mark keeps it off the
    // screen. ResetGlobals would set the mark back to 0.
    ErrorStage = StageConvert;
    std::string dataPath = argv[2];
    if (dataPath.size() > 1 && dataPath.back() != '/' && dataPath.back() != '\\') dataPath += '/';

    float echo = 0, factor = 1;
    auto start = std::chrono::steady_clock::now();
    CONVERT(argv[1], dataPath, echo, factor);
    // Taken right after CONVERT, so that neither the set-up nor the report counts in the time.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    long records = ConvertStats.RecordsStored;
    std::printf("records stored     %ld\n", records);
    std::printf("records lost       %ld\n", ConvertStats.RecordsLost);
    std::printf("seconds            %.3f\n", seconds);
    // An interval of zero prints 0 instead of dividing by it.
    std::printf("records per second %.0f\n", seconds > 0 ? records / seconds : 0.0);
    std::printf("peak memory        %ld KiB\n", usage.ru_maxrss);
    // One lost record or an unreadable capture is enough for status 1; wrong usage gives 2.
    return ConvertStats.RecordsLost == 0 && !ConvertStats.CaptureUnreadable ? 0 : 1;
}
