// The completion screen that ends a run.
#pragma once

// Replaces the header area with the completion banner and starts the
// charting program when the command line asked for it. Returns when that
// was not asked for or the start failed; the caller then ends the program.
void COMPLETE();
