// The main prompt loop: start screen, the capture file from "/F" or the
// prompt, the special inputs, the file listing, the "ERROR" window and the
// conversion. It returns when the run is over (the completion screen has
// been shown), unless the charting program has replaced this one, or at
// once when a stop is asked for (console/signals.h): the caller ends the
// program then. What the run did goes into outcome.
#pragma once

#include "main/exitstatus.h"

void PromptLoop(RunOutcome& outcome);
