// Key texts as the key queue holds them.
#pragma once
#include <string>

// An extended key: character 0 followed by its scan code.
inline std::string Ext(int scan) { return std::string(1, '\0') + (char)scan; }
