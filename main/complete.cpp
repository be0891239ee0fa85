#include "main/complete.h"

#include <cstdio>

#include "base/dosfold.h"
#include "base/errtrap.h"
#include "base/globals.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/signals.h"
#include "console/view.h"
#include "conversion/convert.h"
#include "dos/dospath.h"
#include "dos/program.h"
#include "main/endline.h"
#include "main/lowwin.h"
#include "main/nostart.h"

namespace {

// Did the run lose anything the user should hear of before the charting
// program takes the screen?
bool RunLostSomething() {
    return ConvertStats.RecordsLost > 0 || ConvertStats.CaptureUnreadable || ConvertStats.ReadError != 0;
}

std::string LostCount() {
    long n = ConvertStats.RecordsLost;
    return std::to_string(n) + (n == 1 ? " record" : " records") + " could not be stored";
}

// The loss: what, and the first reason.
void LossText(std::string& what, std::string& why) {
    bool unread = ConvertStats.CaptureUnreadable || ConvertStats.ReadError != 0;
    if (ConvertStats.RecordsLost > 0) {
        what = LostCount() + (unread ? ", and the capture was not read to its end" : "");
        why = ConvertStats.LostReasons.empty() ? std::string() : ConvertStats.LostReasons[0].Why;
    } else {
        what = "the capture could not be read to its end";
        why = ConvertStats.ReadWhy;
    }
}

// Before the hand-over, a loss is shown and waited on: any key goes on to
// the charting program, Escape ends the run here (false). The window is
// taken down again either way, so the report is what stays on the terminal.
bool LossSeen() {
    std::string what, why;
    LossText(what, why);
    if (!View.Terminal) {
        // Nobody can answer; the exit status of the charting program
        // replaces ours, so the loss is said here.
        std::fprintf(stderr, "ravlet: %s%s%s\n", what.c_str(), why.empty() ? "" : ": ", why.c_str());
        return true;
    }
    what[0] = (char)DosFold(what[0]);
    std::string key = LOWWIN("NOT STORED", what, (ConvertStats.RecordsLost > 0 ? "First reason: " : "Reason: ") + why,
                             "Any key starts " + TrapFileName + ", Esc ends the run here.");
    return key != "\x1b";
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
