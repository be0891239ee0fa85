#include "main/startchart.h"

#include "base/errtrap.h"
#include "handover/program.h"
#include "main/endline.h"
#include "main/exitstatus.h"
#include "main/windows.h"

void StartChartingProgram(const std::string& name) {
    SAYEND();
    StartFailure failed = RunProgram(name);
    ERRTRAP(failed.Code);
    RunOutcome.StartFailed = true;
    NOSTART(failed);
}
