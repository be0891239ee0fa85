// The view of the in-memory screen: a real terminal when there is one,
// otherwise a plain transcript on standard output.
#pragma once
#include <string>

struct ViewState {
    bool Terminal = false;  // a curses terminal shows the screen
    bool Mono = false;      // show it as a monochrome display would: attributes, no colours
    int TranscriptError = 0;     // errno of the write that cut the transcript, 0 while it goes out
    long long TranscriptSent = 0;  // bytes of it written
};

extern ViewState View;

// Takes over the terminal (curses). False when it cannot; the program then
// runs without a terminal. SIGINT, SIGTERM and SIGHUP then end the program at
// its next safe point, the terminal restored (see signals.h).
bool ViewStart();
// Ends the terminal view, leaving the last screen visible. Also run at exit.
void ViewStop();
// Called by the screen after each output operation; the view may redraw,
// at a bounded rate.
void ViewAfterOutput();
// Brings the terminal up to date with the screen now (before a wait, a tone,
// the end).
void ViewFlush();
// One key code from the terminal, "" when none is waiting (after a short wait).
std::string ViewPollKey();
// Hands the terminal (or, without one, the signal handling) back in a sane
// state before another program replaces this one; ViewResume takes it
// again when that start failed.
void ViewSuspend();
void ViewResume();
// Appends text to the transcript of a run without a terminal; it is
// buffered until ViewTranscriptFlush. A write that fails (the reader has
// gone, the disk is full) ends the transcript for good: the run goes on
// without it, and TranscriptError tells why.
void ViewTranscriptWrite(const std::string& text);
void ViewTranscriptFlush();
