// The output operations on the in-memory screen (screen.h).
//
// Once the text is in the screen (and rows scrolled out of the window are
// handed to the transcript), the view may draw and take in typed keys
// (view.h, ViewAfterOutput). Output never ends the program: a stop asked
// for meanwhile waits for the loops to look at it (signals.h).
#pragma once
#include <string>

// Blanks the text window in the colours in force; the cursor goes to its top left.
void ClearScreen();
// Text at the cursor; column 80 wraps at once, the window's last row scrolls.
void PutText(const std::string& text);
// Text, then column 1 of the next row.
void PutLine(const std::string& text);
// A wait that has lasted: text on a line of its own at the cursor, on the
// terminal at once (without one, on standard error too, where a script's
// user sees it while the report waits for the end).
void PutNotice(const std::string& text);
