#include "base/plural.h"

// Only exactly 1 goes without the "s": 0 and -1 take it.
std::string Plural(long n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }
