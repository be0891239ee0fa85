#include "console/screen.h"

#include <unistd.h>

#include "console/cp437.h"
#include "console/screenseam.h"

ScreenState Screen;

static bool KeepScrolledForTests = false;

void KeepScrolledRowsForTests(bool on) { KeepScrolledForTests = on; }

static void MarkRow(int row) { Screen.RowDirty[row - 1] = true; }

// The transcript descriptor outlives the reset, but rows still waiting in ScrolledOut are dropped.
// Each row is marked because a fresh state has no marks.
void ResetScreen() {
    int fd = Screen.TranscriptFd;
    Screen = ScreenState{};
    Screen.TranscriptFd = fd;
    for (int r = 1; r <= ScreenRows; ++r) MarkRow(r);
}

void ScreenSave(ScreenSnapshot& snap) {
    for (int r = 0; r < ScreenRows; ++r) {
        for (int c = 0; c < ScreenCols; ++c) snap.Cells[r][c] = Screen.Cells[r][c];
        snap.RowGoesOn[r] = Screen.RowGoesOn[r];
    }
    snap.Row = Screen.Row;
    snap.Col = Screen.Col;
}

void ScreenRestore(const ScreenSnapshot& snap) {
    for (int r = 0; r < ScreenRows; ++r) {
        for (int c = 0; c < ScreenCols; ++c) Screen.Cells[r][c] = snap.Cells[r][c];
        Screen.RowGoesOn[r] = snap.RowGoesOn[r];
        MarkRow(r + 1);
    }
    Screen.Row = snap.Row;
    Screen.Col = snap.Col;
}

static void BlankRow(int row) {
    for (auto& c : Screen.Cells[row - 1]) c = ScreenCell{' ', (unsigned char)Screen.Fg, (unsigned char)Screen.Bg, false};
    Screen.RowGoesOn[row - 1] = false;
    MarkRow(row);
}

std::string ScreenRowText(int row) {
    std::string s(ScreenCols, ' ');
    for (int c = 0; c < ScreenCols; ++c) s[c] = (char)Screen.Cells[row - 1][c].Char;
    return s;
}

std::string ScreenRowUtf8(int row) {
    std::string s = ScreenRowText(row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return Cp437ToUtf8(s);
}

// The reference points into Screen, so later writes show through it.
const ScreenCell& CellAt(int row, int col) { return Screen.Cells[row - 1][col - 1]; }

// The top row of the window leaves the screen; the transcript keeps it.
static void RecordScrolledRow(int row) {
    if (!KeepScrolledForTests && Screen.TranscriptFd < 0) return;
    Screen.ScrolledOut.push_back(ScreenRowUtf8(row));
    Screen.ScrolledGoingOn = Screen.RowGoesOn[row - 1] ? Screen.ScrolledGoingOn + 1 : 0;
    Screen.ScrolledFromTop = Screen.WinTop;
}

static void ScrollWindow() {
    RecordScrolledRow(Screen.WinTop);
    for (int r = Screen.WinTop; r < Screen.WinBottom; ++r) {
        for (int c = 0; c < ScreenCols; ++c) Screen.Cells[r - 1][c] = Screen.Cells[r][c];
        Screen.RowGoesOn[r - 1] = Screen.RowGoesOn[r];
        MarkRow(r);
    }
    BlankRow(Screen.WinBottom);
}

// Column 1 of the next row; on the window's last row the window scrolls.
// goesOn: the row is left by wrapping, its text going on below. On the
// screen's last row outside the window the cursor stays, and the text
// written next overwrites the row instead.
static void NextRow(bool goesOn) {
    Screen.Col = 1;
    bool scrolls = Screen.Row == Screen.WinBottom;
    Screen.RowGoesOn[Screen.Row - 1] = goesOn && (scrolls || Screen.Row < ScreenRows);
    if (scrolls) {
        ScrollWindow();
    } else if (Screen.Row < ScreenRows) {
        ++Screen.Row;
    }
}

void ScreenNewLine() { NextRow(false); }

// After a wrap the row left is the one above the cursor, or, at the top of
// a window one row high, the last one scrolled out.
void ScreenLineEnded() {
    if (Screen.Row > Screen.WinTop) {
        Screen.RowGoesOn[Screen.Row - 2] = false;
    } else {
        Screen.ScrolledGoingOn = 0;
    }
}

void ScreenClear() {
    for (int r = Screen.WinTop; r <= Screen.WinBottom; ++r) BlankRow(r);
    Screen.Row = Screen.WinTop;
    Screen.Col = 1;
}

void Locate(int row, int col) {
    if (row < 1) row = 1;
    if (row > ScreenRows) row = ScreenRows;
    if (col < 1) col = 1;
    if (col > ScreenCols) col = ScreenCols;
    Screen.Row = row;
    Screen.Col = col;
}

void SetColor(int fg, int bg) {
    SetColor(fg);
    Screen.Bg = bg & 15;
}

void SetColor(int fg) {
    // Bit 16 asks for blinking: 20 gives blinking colour 4, and 4 turns blinking off again.
    Screen.Blink = (fg & 16) != 0;
    Screen.Fg = fg & 15;
}

// Writing into column 80 wraps at once, as the PC's BIOS teletype does.
bool ScreenWriteText(const std::string& text) {
    bool wrapped = false;
    for (unsigned char ch : text) {
        ScreenCell& cell = Screen.Cells[Screen.Row - 1][Screen.Col - 1];
        cell.Char = ch;
        cell.Fg = (unsigned char)Screen.Fg;
        cell.Bg = (unsigned char)Screen.Bg;
        cell.Blink = Screen.Blink;
        MarkRow(Screen.Row);
        wrapped = false;
        if (++Screen.Col > ScreenCols) {
            NextRow(true);
            wrapped = true;
        }
    }
    return wrapped;
}

void SetTextWindow(int top, int bottom) {
    if (top < 1) top = 1;
    if (bottom > ScreenRows) bottom = ScreenRows;
    if (bottom < top) bottom = top;
    // No cell changes here, so no row is marked.
    Screen.WinTop = top;
    Screen.WinBottom = bottom;
    // The cursor is kept when it already stands inside the new window.
    if (Screen.Row < top || Screen.Row > bottom) {
        Screen.Row = top;
        Screen.Col = 1;
    }
}

void SetTextWindow() { SetTextWindow(1, ScreenRows); }

int CursorRow() { return Screen.Row; }
int CursorCol() { return Screen.Col; }
