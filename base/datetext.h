// Today's date as the program sees it.
#pragma once
#include <string>

struct ClockState {
    std::string FixedDate;  // MM-DD-YYYY; when set, DateText gives it (tests)
};

extern ClockState Clock;

// Today's date from the local clock, MM-DD-YYYY.
std::string DateText();
