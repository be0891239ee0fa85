// The view of the in-memory screen: a real terminal when there is one,
// otherwise a plain transcript on standard output. It decides when to draw
// and when to read keys. A stop asked for by Ctrl+C or a signal (signals.h)
// ends nothing here: the loops look at it and return, and the entry ends
// the program.
#pragma once
#include <string>

// Does a curses terminal show the screen?
bool ViewOnTerminal();
// Shows the screen as a monochrome display would (attributes, no colours),
// or in colour.
void ViewShowMono(bool mono);
// The end line: written below the last screen once the terminal is handed
// back (at the end, before a hand-over), so that it stays above the shell's
// prompt; without a terminal, after the report.
void ViewSetEndLine(const std::string& line);
const std::string& ViewEndLine();

// Takes over the terminal (curses). False when it cannot; the program then
// runs without a terminal. SIGINT, SIGTERM and SIGHUP then ask for a stop
// (see signals.h).
bool ViewStart();
// While the terminal is smaller than the screen, waits for it to grow (the
// request to do so on it), as the prompt does; false when Escape or a stop
// gave up first. True at once without a terminal.
bool ViewWaitForSize();
// Ends the terminal view, leaving the last screen visible and EndLine below
// it. Also run at exit. A terminal too small for the screen is waited on
// first (not after a stop); if it stays so, only EndLine is left, never the
// screen wrapped into it.
void ViewStop();
// The end of a run: ViewStop, or without a terminal the report as the screen
// stands and EndLine after it.
void ViewEnd();
// Called after each output operation (output.h). The view may redraw, at a
// bounded rate, and so take in typed keys (Ctrl+C among them).
void ViewAfterOutput();
// Brings the terminal up to date with the screen now (before a wait, a tone,
// the end).
void ViewFlush();
// One key code from the terminal, "" when none is waiting (after a short wait).
std::string ViewPollKey();
// The terminal's bell, standing in for a tone when no sound device opens.
void ViewBell();
// Hands the terminal (or, without one, the signal handling) back in a sane
// state before another program replaces this one, the last screen and
// EndLine left on it as ViewStop leaves them; ViewResume takes it
// again when that start failed.
void ViewSuspend();
void ViewResume();
// Lines written straight to standard output, in rows that fit the screen's
// width: after another program has run, while the terminal is handed back.
void ViewWriteRows(const std::string& text);
// The end of a run that a stop ended, all but the status: unless shown,
// text (where the run stopped) goes on the bottom row first; then, as
// ViewEnd, the terminal is handed back with the last screen on it (without
// a terminal the report goes out, and the line also goes to standard
// error). The caller then ends the program by the signal that asked, or
// with status 130 for Ctrl+C.
void ViewEndStopped(const std::string& text, bool shown);
