// What the end of a run leaves in front of the user: what was stored and
// where, and why a capture named with "/F" was not converted.
#pragma once
#include <string>

#include "main/exitstatus.h"

// One reason records were lost, with the file it struck, in plain words:
// "DATA\XYZ.STK is a folder, not a file", "DATA\A|B.STK: symbol is not a
// file name", "... (and other files)" when it struck more than one.
std::string LostText(const LostReason& reason);

// "ravlet: 3 records stored in 2 files in ~/kv/DATA (DATA\)", or the data
// directory when nothing was converted; a line for each reason records
// were lost follows, with its count. The view breaks it into rows that fit.
std::string EndLine(const RunOutcome& outcome);

// Before the run ends or hands over: the end line goes below the last screen
// once the terminal is handed back, or after the report without one (see
// ViewEndLine). The "/F" reason follows it in a terminal; without one it
// goes to standard error, once.
void LeaveEndLine(RunOutcome& outcome);
