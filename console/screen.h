// The in-memory 25x80 text screen. It is the one truth: every operation
// writes here first, and the view (view.h) only shows it. This is the model
// alone and calls nothing above it. The output operations (ClearScreen,
// PutText, PutLine in output.h) write through it; after each the view may
// draw and take in typed keys.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int ScreenRows = 25;
constexpr int ScreenCols = 80;

struct ScreenCell {
    unsigned char Char = ' ';  // code page 437
    unsigned char Fg = 7;      // 0..15
    unsigned char Bg = 0;      // 0..15 (callers pass 0..7 and 15)
    bool Blink = false;
};

struct ScreenState {
    ScreenCell Cells[ScreenRows][ScreenCols];  // [row-1][col-1]
    int Row = 1, Col = 1;                      // cursor, from 1
    int Fg = 7, Bg = 0;                        // colours in force
    bool Blink = false;
    int WinTop = 1, WinBottom = ScreenRows;    // text window
    bool RowDirty[ScreenRows] = {};            // changed since the view last drew
    bool RowGoesOn[ScreenRows] = {};           // its text wrapped on to the next row
    // Rows that scroll out of the top of a text window, for the transcript of
    // a run without a terminal. Kept only while TranscriptFd >= 0 (or a test
    // keeps them: screenseam.h); the output operations hand them on to the
    // transcript at once, so a long run never holds them in memory.
    int TranscriptFd = -1;
    std::vector<std::string> ScrolledOut;      // UTF-8, trailing blanks trimmed
    // The last rows of ScrolledOut whose text goes on below them: a line
    // whose end is still in the window, which the transcript holds back so
    // that nothing comes between its rows.
    int ScrolledGoingOn = 0;
    int ScrolledFromTop = 1;                   // top row of the window they left
};

extern ScreenState Screen;

// Back to the power-on state: blank 7-on-0 screen, cursor home, full window.
void ResetScreen();

void Locate(int row, int col);
void SetColor(int fg, int bg);
void SetColor(int fg);
void SetTextWindow(int top, int bottom);
void SetTextWindow();
int CursorRow();
int CursorCol();

// The model's half of the output operations, without the view's part.
// ScreenClear blanks the text window in the colours in force and puts the
// cursor at its top left; ScreenWriteText writes text at the cursor and
// returns true when the last character wrapped the cursor to the next row;
// ScreenNewLine moves to column 1 of the next row, scrolling the window on
// its last row. ScreenLineEnded tells the model that a text which wrapped
// at its very end was a whole line: the row it filled does not go on.
void ScreenClear();
bool ScreenWriteText(const std::string& text);
void ScreenNewLine();
void ScreenLineEnded();

// The cells and the cursor, kept while a window stands over them, so that
// taking the window down gives back the screen below it.
struct ScreenSnapshot {
    ScreenCell Cells[ScreenRows][ScreenCols];
    bool RowGoesOn[ScreenRows] = {};
    int Row = 1, Col = 1;
};
void ScreenSave(ScreenSnapshot& snap);
void ScreenRestore(const ScreenSnapshot& snap);

// One row as UTF-8, trailing blanks trimmed (the transcript's lines).
std::string ScreenRowUtf8(int row);
