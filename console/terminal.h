// The curses side of the view: only console/ talks to curses, and only
// terminal.cpp includes its header. view.cpp decides when to draw and read;
// this file knows how. It leans on the screen model alone: signal handling
// and the restore at exit are the view's to set up.
#pragma once
#include <string>

// Takes the terminal over: locale, raw keyboard, colours. False when there
// is no usable terminal. The caller installs the signal handlers first, so
// that curses leaves SIGINT and SIGTERM to them.
bool TerminalStart();
// Hands the terminal back and leaves the last screen on it, in its colours,
// with the cursor on the line below.
void TerminalStop();
// Sends what changed on the in-memory screen since the last call, or the
// request for a larger window when the terminal is too small. mono: show it
// as a monochrome display would, attributes and no colours; the terminal
// keeps it for the redraws it makes on its own (a resize, the hand-over,
// the end).
void TerminalDraw(bool mono);
// One PC key code, "" when none came within waitMs milliseconds.
std::string TerminalReadKey(int waitMs);
// Has Ctrl+C been typed since the last call? It is never a key code: raw
// mode delivers it as a character, and it asks the program to stop.
bool TerminalTakeBreak();
// Fewer than 80 columns or 25 rows.
bool TerminalTooSmall();
// Terminal modes back to the shell's while another program runs, the last
// screen left on the terminal as TerminalStop leaves it; and ours again
// (with a full redraw) when it could not be started.
void TerminalSuspend();
void TerminalResume();
// The terminal's bell, standing in for a tone when no sound device opens.
void TerminalBell();
// From a signal handler: terminal modes back and the last screen repainted,
// with precomputed escape codes only. Does nothing when the terminal is not ours.
void TerminalEmergencyRestore();
