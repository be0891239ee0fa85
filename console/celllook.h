// How one screen cell looks on a terminal: the terminal's colour numbers and
// attributes for the cell's DOS colours, in colour or monochrome. Pure
// computation, shared by the curses view and the plain escape codes that
// leave the last screen behind; nothing here allocates, so a signal handler
// may use it too.
#pragma once
#include <cstddef>

#include "console/glyphs.h"
#include "console/screen.h"

struct CellLook {
    int Fg = -1, Bg = -1;  // terminal colour numbers; -1 keeps the terminal's own
    bool Bold = false;
    bool Blink = false;
    bool Reverse = false;
    bool Hidden = false;   // shown as a blank
};

// DOS colour (0..15) -> ANSI colour number: DOS counts blue as bit 0 and red
// as bit 2, ANSI the other way round.
int AnsiColor(int dosColor);

// colours: how many the terminal has (0 when none). With 16 or more every DOS
// colour shows as itself; with 8 a bright foreground is bold and a bright
// background shows as its dark twin; with fewer, or mono, only attributes.
// Wherever bold stands for bright, a box-drawing character is never bold,
// so that double lines stay double.
CellLook LookOfCell(const ScreenCell& cell, bool mono, int colours);

// The SGR escape that sets look from scratch ("\033[0;...m"), written to out
// (at least 32 bytes); returns its length.
size_t FormatSgr(const CellLook& look, char* out);

// The whole in-memory screen as plain escape codes, row after row, each row
// starting with the attributes reset and the terminal's line cleared, and
// ending with the attributes reset and CR LF. The characters are UTF-8, or
// with narrow those of a terminal that is not UTF-8.
// Writes at most cap bytes; returns the length. ScreenTextMax is always enough.
constexpr size_t ScreenTextMax = ScreenRows * (ScreenCols * 52 + 24);
size_t FormatScreenText(char* out, size_t cap, bool mono, int colours, const NarrowGlyphs* narrow = nullptr);
