// Starting another program in place of this one.
#pragma once
#include <string>

// Replaces this program by the named one (same process). A name without an
// extension means the ".EXE" file. It is looked for in the current directory,
// then, when the name has no directory of its own, in each directory of PATH;
// letter case is ignored. With RAVLET_LAUNCHER set (for example an emulator
// and its options, split on blanks), that command is started with the
// program's host path as its last argument. Returns only when the start
// failed, after reporting to ERRTRAP (53 when the program does not exist).
void RunProgram(const std::string& file);
