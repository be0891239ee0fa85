// The completion screen that ends a run.
#pragma once

#include "main/exitstatus.h"

// Replaces the header area with the completion banner and starts the
// charting program when the command line asked for it; a run that lost
// records or its capture first shows so and waits for a key (Escape: no
// start). Returns when no start was asked for, Escape declined it or the
// start failed, or a stop was asked for; the caller then ends the program.
void CompletionScreen(RunOutcome& outcome);
