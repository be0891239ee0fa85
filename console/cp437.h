// Code page 437 <-> Unicode, by a fixed table of our own.
#pragma once
#include <string>

extern const char32_t Cp437Unicode[256];

void AppendUtf8(std::string& out, char32_t u);
std::string Cp437ToUtf8(const std::string& text);
// The CP437 byte that shows u, or -1 when code page 437 has no such character.
int UnicodeToCp437(char32_t u);
// Is c one of the box-drawing characters (single and double lines, 0xB3 to
// 0xDA)?
inline bool Cp437IsBoxLine(unsigned char c) { return c >= 0xB3 && c <= 0xDA; }
