// The directories of PATH, where a program named without a directory is
// looked for.
#pragma once
#include <string>
#include <vector>

// PATH's entries in order, an empty one standing for the current directory.
// When PATH is not set: the system's default search path with orSystemDefault,
// else none.
std::vector<std::string> SearchPathDirs(bool orSystemDefault);
