// The view of the in-memory screen: a real terminal when there is one,
// otherwise a plain transcript on standard output.
#pragma once
#include <string>

// Called by the screen after each output operation; the view may redraw,
// at a bounded rate.
void ViewAfterOutput();
// Brings the terminal up to date with the screen now (before a wait, a tone,
// the end).
void ViewFlush();
// Appends text to the transcript of a run without a terminal.
void ViewTranscriptWrite(const std::string& text);
