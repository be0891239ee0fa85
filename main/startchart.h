// Starting the charting program in place of this one: from the prompt ("$")
// or at the end of the run ("/$").
#pragma once
#include <string>

#include "main/exitstatus.h"

// The end line said first, then name started. Returns only when that
// failed: the failure goes to the error trap and into the run's outcome
// (for the exit status), and the "CANNOT START" window shows it.
void StartChartingProgram(const std::string& name, RunOutcome& outcome);
