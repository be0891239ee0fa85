/*
 * Hands the run over to another program, or reports why that failed.
 */
#include "main/startchart.h"

#include "base/errtrap.h"
#include "handover/program.h"
#include "main/endline.h"
#include "main/windows.h"

void StartChartingProgram(const std::string& name, RunOutcome& outcome) {
    // Comes first because nothing below RunProgram runs once the start succeeds.
    LeaveEndLine(outcome);
    StartFailure failed = RunProgram(name);
    ERRTRAP(failed.Code);
    outcome.StartFailed = true;
    CannotStartWindow(failed);
}
