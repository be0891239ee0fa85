// A run without a terminal: keys come from a file descriptor (standard
// input), and the screen report goes to standard output as UTF-8 text.
#pragma once

// Rows that scroll out of a text window go to outFd as they leave; keys are
// read from inFd, each byte a key (CR, LF or CR LF is Enter), and the end of
// the input counts as Escape.
void TranscriptStart(int inFd, int outFd);
// Writes the screen as it stands: every row, trailing blanks trimmed, blank
// rows at the bottom left out.
void TranscriptScreen();
