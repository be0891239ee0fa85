// The windows of the prompt and of the end of a run, and the names in them:
//   "ERROR"         over the prompt: the capture file cannot be opened
//                   (OpenFailedWindow, its line OpenFailedText)
//   the low window  rows 21 to 23, below the trap's not-found line and the
//                   "ERROR" window: three lines, a key, gone again (LowWindow)
//   "CANNOT START"  the charting program could not be started (CannotStartWindow)
//   "NOT STORED"    before the hand-over, what the run lost (LossSeen)
// A name too long for the room it is shown in keeps its two ends (ShownName).
#pragma once
#include <cstddef>
#include <string>

#include "conversion/convertresult.h"
#include "handover/program.h"

// name itself when it has at most width characters; otherwise its first and
// last characters (the end the longer half) around "...", width in all, so
// that the drive and the file name both stay in view.
std::string ShownName(const std::string& name, size_t width);
// A DOS path too long for width: its start, "...", and its file name whole
// ("C:\KVELDRIN\...\QUOTES.TXT"); a file name too long for that is shown
// as ShownName shows it.
std::string ShownPath(const std::string& name, size_t width);

// The line of the "ERROR" window for name and the error code of its open,
// and in col the column it starts in (27 where it fits there). It ends at
// the window's frame at the latest: a name too long for it keeps its file
// name (ShownPath). An unmapped drive's ways to map it go on the row below.
std::string OpenFailedText(const std::string& name, int code, int& col);
// The "ERROR" window over the prompt for the file name and the code of its
// open. A stop asked for during its tone (console/signals.h) returns before
// the window.
void OpenFailedWindow(const std::string& name, int code);

// Shows three lines (each shown by its ends when too long), waits for a key
// and takes the window down again, the screen below it and the colours in
// force restored. Returns the key text. Without a terminal nobody sees the
// window before it goes, so the transcript gets it first. A stop asked for
// (console/signals.h) returns "" at once, the screen as it stands.
std::string LowWindow(const std::string& title, const std::string& line1, const std::string& line2,
                   const std::string& line3);

// Shows why a start failed in the low window, waits for a key, and takes
// the window down again. Without a terminal the reason also goes to
// standard error.
void CannotStartWindow(const StartFailure& failed);

// The conversion's loss in two lines: what ("2 records could not be
// stored"), and the first file it struck with the reason in plain words,
// with how many more records were lost for other reasons.
void LossLines(const ConvertResult& conversion, std::string& what, std::string& why);

// Before the hand-over, the conversion's loss (records not stored, a capture not
// read to its end) is shown and waited on: any key goes on to the charting
// program, Escape ends the run here (false). The window is taken down again
// either way, so the report is what stays on the terminal. Without a
// terminal nobody can answer: the loss goes to standard error, and true.
bool LossSeen(const ConvertResult& conversion);
