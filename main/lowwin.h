// The window low on the screen (rows 21 to 23, below the trap's not-found
// line and the "ERROR" window) that says something and waits for a key.
#pragma once
#include <string>

// Shows three lines (each shown by its ends when too long), waits for a key
// and takes the window down again, the screen below it and the colours in
// force restored. Returns the key text. Without a terminal nobody sees the
// window before it goes, so the transcript gets it first. A stop asked for
// (console/signals.h) returns "" at once, the screen as it stands.
std::string LOWWIN(const std::string& title, const std::string& line1, const std::string& line2,
                   const std::string& line3);
