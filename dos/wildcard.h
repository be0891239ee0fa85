// DOS wildcards and the listing of the files that match one.
#pragma once
#include <string>
#include <vector>

// Does a name match a DOS wildcard ("*", "?")? Name and extension (after the
// last ".") are compared as two fields, letter case ignored; "*" matches the
// rest of its field, "?" one character or the field's end.
bool DosWildMatch(const std::string& pattern, const std::string& name);

// Names (as stored) of the files in the pattern's directory that match its
// last component, a DOS wildcard (none: every file); regular files only,
// sorted by name with letter case ignored. Names starting with "." show only
// for a pattern that starts with one. Returns 0, 53 when none match, or the
// code of a directory that is not there; names is left as it was unless 0.
int DosListMatches(const std::string& dosPattern, std::vector<std::string>& names);
