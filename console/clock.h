// The date and the command line as the program sees them.
#pragma once
#include <string>

struct ClockState {
    std::string FixedDate;  // MM-DD-YYYY; when set, DateText gives it (tests)
};

extern ClockState Clock;

// Today's date from the local clock, MM-DD-YYYY.
std::string DateText();

// Kept from main's arguments: joined with blanks.
void SetCommandLine(int argc, char** argv);
// What followed the program's name: leading blanks removed, upper case.
std::string CommandText();
