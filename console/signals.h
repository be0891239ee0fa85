// Ending the program on request: SIGINT, SIGTERM and SIGHUP, and Ctrl+C
// typed in a terminal (raw mode makes it a key, which the view turns into
// this request instead of a character). This file holds the flags and the
// handlers; the view acts on them at its safe points (view.h).
//
// A signal only sets a flag. The program looks at it at its safe points
// (after each screen output, while waiting for a key, during a tone, at
// each line of a conversion): there nothing is half done. A conversion stops
// after its current record, which is whole and on disk, and says where it
// stopped; anywhere else the program stops at once with a line on the
// bottom row. Then the terminal is handed back with the last screen left on
// it (without a terminal: the report goes out and the line also goes to
// standard error), and the program ends with status 130 for the key, or by
// the same signal. Should no safe point come within two seconds of a signal,
// or a second such signal arrive, the handler itself restores the terminal
// with precomputed escape codes and ends the program at once.
// Crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) restore the
// terminal the same way and then take their previous course.
#pragma once
#include <csignal>
#include <string>

extern volatile sig_atomic_t SignalCaught;  // the signal asking to end, 0 when none

struct StopState {
    bool KeyPressed = false;  // Ctrl+C came from the terminal
    bool Converting = false;  // a conversion runs: it stops itself after its record
    bool Ending = false;      // the stop is under way
    std::string File;         // the capture being or last converted, "" when none
    long Records = 0;         // records of it stored so far
};
extern StopState Stop;

// Handlers on; the signal mask in force is kept for SignalsRemove. Without
// restartCalls a blocking read or write returns at a signal (EINTR), so that
// a run without a terminal reaches its safe point.
void SignalsInstall(bool restartCalls = true);
// The handlers and the signal mask that were in force before SignalsInstall.
void SignalsRemove();
// Ends the program by sig with its default action; async-signal-safe.
[[noreturn]] void DieBy(int sig);

// Has Ctrl+C or a signal asked the program to end?
bool StopAsked();
// Where the program stopped: "Stopped after N records of FILE", or that no
// capture was converted.
std::string StopText();
