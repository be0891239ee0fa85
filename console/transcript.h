// A run without a terminal: keys come from a file descriptor (standard
// input), and the screen report goes to standard output as UTF-8 text.
#pragma once

// Rows that scroll out of a text window go to outFd as they leave; keys are
// read from inFd, each byte a key (CR, LF or CR LF is Enter), and the end of
// the input counts as Escape. SIGPIPE is ignored from here on: a reader that
// goes away cuts the report, never the conversion. SIGINT, SIGTERM and SIGHUP
// stop the program at its next safe point (see signals.h).
void TranscriptStart(int inFd, int outFd);
// Writes the screen as it stands: every row, trailing blanks trimmed, blank
// rows at the bottom left out.
void TranscriptScreen();
// The end of the run: the screen as it stands, and one line on standard
// error when the report could not all be written.
void TranscriptEnd();
// Signals as the program found them, for a program that replaces this one,
// and ours again when it could not be started.
void TranscriptSuspend();
void TranscriptResume();
