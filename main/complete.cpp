#include "main/complete.h"

#include "base/errtrap.h"
#include "base/globals.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/signals.h"
#include "conversion/convert.h"
#include "dos/dospath.h"
#include "handover/program.h"
#include "main/endline.h"
#include "main/exitstatus.h"
#include "main/windows.h"

namespace {

// Did the run lose anything the user should hear of before the charting
// program takes the screen?
bool RunLostSomething() {
    return ConvertStats.RecordsLost > 0 || ConvertStats.CaptureUnreadable || ConvertStats.ReadError != 0;
}

}  // namespace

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
        if (RunLostSomething() && (!LossSeen() || StopAsked())) return;
        SAYEND();
        ERRTRAP(RunProgram(TrapFileName));
        NOSTART();
    }
}
