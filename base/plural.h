// A count with its noun: "1 record", "2 records".
#pragma once
#include <string>

// n and what, with an "s" unless n is 1.
std::string Plural(long n, const char* what);
