// A name too long for the room it is shown in: its two ends, with "..."
// between them, so that the drive and the file name both stay in view.
#pragma once
#include <cstddef>
#include <string>

// name itself when it has at most width characters; otherwise its first and
// last characters (the end the longer half) around "...", width in all.
std::string ShownName(const std::string& name, size_t width);
