#include "main/exitstatus.h"

#include "conversion/convert.h"

RunOutcomeState RunOutcome;

int ExitStatus() {
    // 130 and death by signal are decided where the stop ends the program;
    // 3 belongs to the hand-over, which ends the run with it.
    if (RunOutcome.CommandFileFailed || ConvertStats.CaptureUnreadable || ConvertStats.ReadError != 0) return 2;
    if (ConvertStats.RecordsLost > 0) return 1;
    return 0;
}
