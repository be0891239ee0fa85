// A program run in a pseudo-terminal whose output libvterm turns into a
// screen of cells, for tests that look at what a user would see.
#pragma once
#include <sys/types.h>
#include <vterm.h>

#include <functional>
#include <string>
#include <vector>

struct PtyTerminal {
    pid_t Pid = -1;
    int Master = -1;
    VTerm* Vt = nullptr;
    VTermScreen* Vs = nullptr;
    int Rows = 0, Cols = 0;
    bool OutputDone = false;  // the program's side of the terminal is closed
    bool Exited = false;
    int Status = 0;           // from waitpid
    int Bells = 0;
    bool KeepOutput = false;  // set before PtyStart: Output then holds every byte the program wrote
    bool Utf8 = true;         // set before PtyStart or PtyReplay: false reads bytes as a terminal
                              // that is not UTF-8 does (8-bit characters, the line-drawing set)
    std::string Output;
};

struct PtyCell {
    std::string Text;         // UTF-8, " " for an empty cell
    int Fg = -1, Bg = -1;     // colour numbers, -1 for the terminal's default
    bool Bold = false, Blink = false, Reverse = false;
};

// Starts args[0] on a rows x cols terminal. env entries ("NAME=value") are
// added to a copy of this process's environment without its terminal, locale
// and program settings; TERM defaults to xterm-256color, LANG to C.UTF-8.
// The program starts in dir ("" for this process's own directory).
bool PtyStart(PtyTerminal& t, const std::vector<std::string>& args, const std::vector<std::string>& env,
              int rows, int cols, const std::string& dir = "");
// A terminal without a program that shows what bytes make of a fresh
// rows x cols screen: a look at an earlier moment of a kept Output.
void PtyReplay(PtyTerminal& t, const std::string& bytes, int rows, int cols);
// Feeds what the program wrote to the screen for up to ms milliseconds.
void PtyPump(PtyTerminal& t, int ms);
// Pumps until done() holds; false after timeoutMs.
bool PtyWaitFor(PtyTerminal& t, const std::function<bool()>& done, int timeoutMs = 10000);
// Pumps until the row (from 1) holds text; false after timeoutMs.
bool PtyWaitText(PtyTerminal& t, int row, const std::string& text, int timeoutMs = 10000);
void PtySend(PtyTerminal& t, const std::string& bytes);
void PtyResize(PtyTerminal& t, int rows, int cols);
// Pumps until the program has ended and all its output is read.
bool PtyWaitExit(PtyTerminal& t, int timeoutMs = 10000);
// Kills what still runs and frees everything.
void PtyClose(PtyTerminal& t);

std::string PtyRowText(PtyTerminal& t, int row);   // trailing blanks trimmed
PtyCell PtyCellAt(PtyTerminal& t, int row, int col);
void PtyCursor(PtyTerminal& t, int& row, int& col);
