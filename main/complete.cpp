#include "main/complete.h"

#include "base/errtrap.h"
#include "base/globals.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/signals.h"
#include "dos/dospath.h"
#include "main/endline.h"
#include "main/exitstatus.h"
#include "main/startchart.h"
#include "main/windows.h"

namespace {

// Did the run lose anything the user should hear of before the charting
// program takes the screen?
bool RunLostSomething(const ConvertResult& c) {
    return c.RecordsLost > 0 || c.CaptureUnreadable || c.ReadError != 0;
}

}  // namespace

void CompletionScreen(RunOutcome& outcome) {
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
        if (RunLostSomething(outcome.Conversion) && (!LossSeen(outcome.Conversion) || StopAsked())) return;
        StartChartingProgram(TrapFileName, outcome);
    }
}
