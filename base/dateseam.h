// Test seam: a fixed date in place of the clock's, so that a test knows what
// "today" is. The program itself never installs it.
#pragma once
#include <string>

// DateText gives date (MM-DD-YYYY) from now on; "" gives the clock back.
void SetDateForTests(const std::string& date);
