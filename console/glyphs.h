// How code page 437 shows on a terminal whose encoding (the locale's
// codeset) is not UTF-8: frames, shades and blocks through the terminal's
// line-drawing set, the rest as the locale's own characters where it has
// them, or as readable ASCII.
#pragma once
#include <cstddef>

// The VT100 line-drawing letter ('q' for a horizontal line, 'l' for an upper
// left corner, 'a' for a shade, '0' for a block) that stands for a CP437
// frame, shade or block character; 0 for every other character. Double lines
// take the single line of the same shape: VT100 has no double lines.
char LineDrawingLetter(unsigned char cp437);

// A printable ASCII character that reads like the CP437 one: itself for
// 32..126, the base letter of an accented one, '-', '|' and '+' for frames.
char AsciiStandIn(unsigned char cp437);

// What the terminal is sent for each CP437 character, made once when the
// terminal is taken over, so that a signal handler can write the last screen
// from it. Unused (Active false) on a UTF-8 terminal.
struct NarrowGlyph {
    char Bytes[4];     // in the locale's encoding, or the line-drawing set's byte
    unsigned char Len;
    bool LineDrawing;  // sent between EnterLines and LeaveLines
};
struct NarrowGlyphs {
    bool Active = false;
    NarrowGlyph Glyph[256];
    char EnterLines[8];  // the terminal's own codes into and out of its line-drawing set
    char LeaveLines[8];
    unsigned char EnterLen = 0, LeaveLen = 0;
};
