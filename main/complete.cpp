#include "main/complete.h"

#include <cstdio>

#include "base/errtrap.h"
#include "base/globals.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/view.h"
#include "conversion/convert.h"
#include "dos/program.h"
#include "main/nostart.h"

void COMPLETE() {
    ErrorStage = StageMain;

    // Only rows 1 to 6 go: whatever stands below the header stays.
    SetTextWindow(1, 6);
    ClearScreen();
    const std::string pad(19, ' ');
    const std::string shade(38, '\xB1');
    Locate(3, 1);
    PutLine(pad + shade);
    PutLine(pad + '\xB1' + " KvelDriN data conversion completed " + '\xB1');
    PutLine(pad + shade);
    SetTextWindow();

    // Named for the trap: a missing program shows as its not-found line.
    TrapFileName = "KVELDRIN.EXE";
    if (RunChartOnExit) {
        // The charting program's exit status replaces ours, so a script
        // learns of lost records here.
        if (ConvertStats.RecordsLost > 0 && !View.Terminal)
            std::fprintf(stderr, "ravlet: %ld record(s) could not be stored\n", ConvertStats.RecordsLost);
        ERRTRAP(RunProgram(TrapFileName));
        NOSTART();
    }
}
