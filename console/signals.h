// Ending the program on request: SIGINT, SIGTERM and SIGHUP, and Ctrl+C
// typed in a terminal (raw mode makes it a key, which the view turns into
// this request instead of a character). This file holds the stop state and
// the handlers.
//
// A signal only sets a flag: a stop is then asked for, a state the loops
// look at where nothing is half done. A conversion looks after each record
// (and while it waits for another run's lock) and returns after its
// current record, which is whole and on disk, saying where it stopped; the
// key reader returns from its wait, a tone is cut short. The prompt loop
// then returns, and the entry ends the program (view.h, ViewEndStopped):
// the terminal is handed back with the last screen left on it and the stop's
// line on its bottom row or in the report (without a terminal: the report
// goes out and the line also goes to standard error), and the program ends
// with status 130 for the key, or by the same signal. Should the program
// not come back to a loop within two seconds of a signal, or a second such
// signal arrive, the handler itself restores the terminal with precomputed
// escape codes and ends the program at once.
// Crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) restore the
// terminal the same way and then take their previous course.
#pragma once
#include <csignal>
#include <string>

// The signal that asked the program to end, 0 when none did.
int StopSignal();

// Ctrl+C typed in the terminal asks for a stop.
void StopByKey();

// Handlers on; the signal mask in force is kept for SignalsRemove. Without
// restartCalls a blocking read or write returns at a signal (EINTR), so that
// a run without a terminal comes back to the loop that looks at the stop.
void SignalsInstall(bool restartCalls = true);
// The handlers and the signal mask that were in force before SignalsInstall.
void SignalsRemove();
// Ends the program by sig with its default action; async-signal-safe.
[[noreturn]] void DieBy(int sig);

// Has Ctrl+C or a signal asked the program to end?
bool StopAsked();
