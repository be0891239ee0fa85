// What the end of a run leaves in front of the user: what was stored and
// where, and why a capture named with "/F" was not converted.
#pragma once
#include <string>

#include "conversion/convertreport.h"
#include "main/exitstatus.h"

// "ravlet: 3 records stored in 2 files in ~/kv/DATA (DATA\)", or the data
// directory when nothing was converted; a line for each reason records
// were lost follows, with its count. The view breaks it into rows that fit.
std::string EndLine(const RunOutcome& outcome);

// Before the run ends or hands over: the end line goes below the last screen
// once the terminal is handed back, or after the report without one (see
// ViewEndLine). The "/F" reason follows it in a terminal; without one it
// goes to standard error, once.
void LeaveEndLine(RunOutcome& outcome);
