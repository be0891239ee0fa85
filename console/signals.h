// Signals while the terminal view is on.
//
// SIGINT, SIGTERM and SIGHUP only set a flag. The program looks at it at its
// safe points (after each screen output, while waiting for a key, during a
// tone): there nothing is half done, so the record just written is whole and
// on disk, the terminal is handed back with the last screen left on it, and
// the program ends by the same signal. Should no safe point come within two
// seconds, or a second such signal arrive, the handler itself restores the
// terminal with precomputed escape codes and ends the program at once.
// Crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) restore the
// terminal the same way and then take their previous course.
#pragma once
#include <csignal>

extern volatile sig_atomic_t SignalCaught;  // the signal asking to end, 0 when none

// Handlers on; the signal mask in force is kept for SignalsRemove.
void SignalsInstall();
// The handlers and the signal mask that were in force before SignalsInstall.
void SignalsRemove();
// At a safe point: ends the program when a signal asked for it.
void SignalsCheck();
