// Test seam: the rows that scroll out of a text window kept in
// Screen.ScrolledOut without a transcript to hand them to, for a test to
// read (the program itself never installs it), and the screen read row by
// row and cell by cell.
#pragma once
#include <string>

struct ScreenCell;  // screen.h

// On: every row scrolled out from now on is kept (ResetScreen leaves the
// seam as it is); off, the start value: only a transcript gets them.
void KeepScrolledRowsForTests(bool on);

// What a test reads off the screen: the CP437 bytes of one row (80 long),
// and one cell.
std::string ScreenRowText(int row);
const ScreenCell& CellAt(int row, int col);
