// The exit status a script or cron job reads, one table for the whole run:
//   0    nothing lost
//   1    some records not stored or rejected
//   2    the capture named with "/F" could not be converted (missing,
//        unreadable, not a regular file, a read error), or the program
//        could not run (no usable terminal)
//   3    the hand-over to the charting program failed
//   130  stopped by Ctrl+C; SIGINT, SIGTERM and SIGHUP end the program by
//        the same signal (console/signals.h)
// When several apply, the higher one in 130 > 3 > 2 > 1 > 0 wins.
#pragma once

struct RunOutcomeState {
    bool CommandFileFailed = false;  // the capture named with "/F" could not be opened
};

extern RunOutcomeState RunOutcome;

// The status of a run that ends normally, from what it did.
int ExitStatus();
