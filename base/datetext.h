// Today's date as the program sees it.
#pragma once
#include <string>

// Today's date from the local clock, MM-DD-YYYY (a test may fix it:
// dateseam.h).
std::string DateText();
