// Framed windows: a frame of line characters around a blank interior, an
// optional title in the top edge, an optional shadow, drawn at once or grown
// out of the centre.
#pragma once
#include <string>

// Draws the window whose interior is rows top..bottom, columns left..right.
// Style 1..4 picks the frame characters; fg and bg are logical colours.
// explode non-zero grows the window (never with a shadow); shadow non-zero
// draws the shadow when drawing at once. Both flags are 0 on return. Reads
// the program-wide Palette, which SETCOLOR has filled.
void DRAWWIN(const int& top, const int& left, const int& bottom, const int& right,
             const int& style, const int& fg, const int& bg, float& explode, float& shadow,
             const std::string& title);
