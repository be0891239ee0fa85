// The user's home folder, as "~" is read and written in paths the user types
// and reads.
#pragma once
#include <string>

// HOME, or the password database's home when HOME is not set; symbolic links
// resolved, no "/" at its end. "" when there is none.
std::string HomeDir();
// "~" and "~/..." with the home folder in front; any other path as it is.
std::string HomeExpanded(const std::string& path);
// A host path with the home folder written "~".
std::string HomeShort(const std::string& hostPath);
