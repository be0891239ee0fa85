// The file listing of the prompt: the names of the files that match a DOS
// wildcard pattern, in columns from the cursor on.
#pragma once
#include <string>

constexpr int ListColumnWidth = 16;  // five columns to a row

// A pattern that matches nothing, or names no valid directory, is reported
// to ERRTRAP (53 when nothing matches) and shows nothing.
void ListFiles(const std::string& pattern);
