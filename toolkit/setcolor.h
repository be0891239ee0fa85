// The colour table: logical colour numbers 0..31 to the numbers SetColor takes.
#pragma once
#include <string>

// Fills Palette: the identity for a colour display, or, when mode is exactly
// "MONO", 15 for every entry but 0.
void SETCOLOR(const std::string& mode);
