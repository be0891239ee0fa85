// The words for the error codes, as messages give them: every error text
// of the program is here (the codes are in base/errtrap.h, the table from
// errno to code in doserror.h).
#pragma once
#include <string>

// A few words for an error code, for messages ("path not found").
std::string ErrorText(int code);

// The words for a failure on dosPath, for messages: ErrorText's, but a drive
// with no mapping is named with the variable that maps it ("drive C: not
// mapped: set RAVLET_DRIVE_C").
std::string DosErrorText(int code, const std::string& dosPath);

// Why a record was not stored after a file whose Ctrl+Z at line (from 1)
// has text after it, which DOS programs do not read.
std::string BehindMarkText(long line);
