// A run without a terminal: the screen report goes to a file descriptor
// (standard output) as UTF-8 text; keys come from Keys.InputFd (keys.h).
#pragma once
#include <string>

// Rows that scroll out of a text window go to outFd as they leave (through
// Screen.TranscriptFd). SIGPIPE is ignored from here on: a reader that goes
// away cuts the report, never the conversion. SIGINT, SIGTERM and SIGHUP
// ask for a stop (see signals.h), and cut short a write that is held.
void TranscriptStart(int outFd);
// Appends text to the transcript; it is buffered until TranscriptFlush. A
// write that fails (the reader has gone, the disk is full) ends the
// transcript for good: the run goes on without it, and TranscriptEnd
// tells why.
void TranscriptWrite(const std::string& text);
void TranscriptFlush();
// Hands the rows the screen kept as they scrolled out (Screen.ScrolledOut)
// to the transcript, when it goes to a descriptor; otherwise they stay.
void TranscriptTakeScrolled();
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
