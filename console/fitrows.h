// Lines written below the last screen, after it has been handed back: the
// terminal would cut a line wider than its 80 columns mid-word.
#pragma once
#include <cstddef>
#include <string>

// Each line of text broken at blanks into rows of at most width characters;
// a row that goes on a line starts with FitIndent blanks. A word too long
// for a row is cut after its last "/" that fits, else where the row ends. The result's lines end in "\n".
constexpr size_t FitIndent = 8;  // under the text after "ravlet: "
std::string FitRows(const std::string& text, size_t width);
