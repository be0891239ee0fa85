// The line of the "ERROR" window for a capture file that cannot be opened.
#pragma once
#include <string>

// The line for name and the error code of its open, and in col the column
// it starts in (27 where it fits there). It ends at the window's frame at
// the latest: a name too long for it is shown by its two ends.
std::string OpenFailedText(const std::string& name, int code, int& col);
