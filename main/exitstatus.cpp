#include "main/exitstatus.h"

#include "conversion/convert.h"
#include "dos/program.h"

RunOutcomeState RunOutcome;

int ExitStatus() {
    // 130 and death by signal are decided where the stop ends the program.
    if (ProgramStart.Failed) return 3;
    if (RunOutcome.CommandFileFailed || ConvertStats.CaptureUnreadable || ConvertStats.ReadError != 0) return 2;
    if (ConvertStats.RecordsLost > 0) return 1;
    return 0;
}
