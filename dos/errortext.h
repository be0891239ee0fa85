// Error texts that name what the user can do about a failure.
#pragma once
#include <string>

// The words for a failure on dosPath, for messages: ErrorText's, but a drive
// with no mapping is named with the variable that maps it ("drive C: not
// mapped: set RAVLET_DRIVE_C").
std::string DosErrorText(int code, const std::string& dosPath);
