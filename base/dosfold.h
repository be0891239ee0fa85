// Letter case as DOS knows it: only the ASCII letters have one. File names,
// drive letters and the command line are all compared and raised this way;
// every other byte, CP437's accented letters too, stays as it is.
#pragma once
#include <string>

// The upper case of an ASCII letter; any other byte as it is.
inline char DosFold(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

// The text with every ASCII letter in upper case.
std::string DosFoldText(const std::string& text);
