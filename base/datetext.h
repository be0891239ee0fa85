// Today's date as the program sees it.
#pragma once
#include <ctime>
#include <string>

// Today's date from the local clock, MM-DD-YYYY (a test may fix it:
// dateseam.h).
std::string DateText();

// The local date of a moment, in DateText's form.
std::string DateTextAt(std::time_t moment);
