#include "console/celllook.h"

#include "console/cp437.h"

int AnsiColor(int dosColor) {
    int c = dosColor & 15;
    return (c & 8) | ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
}

CellLook LookOfCell(const ScreenCell& cell, bool mono, int colours) {
    CellLook look;
    look.Blink = cell.Blink;
    int fg = cell.Fg & 15, bg = cell.Bg & 15;
    if (mono || colours < 8) {
        // A monochrome screen knows lit and dark. Dark on lit is reverse
        // video; lit on lit would vanish, so it shows as normal text.
        if (bg != 0 && fg == 0) {
            look.Reverse = true;
        } else if (fg == 0) {
            look.Hidden = true;
        } else {
            look.Bold = fg >= 8 && !Cp437IsBoxLine(cell.Char);
        }
        return look;
    }
    if (colours >= 16) {
        look.Fg = AnsiColor(fg);
        look.Bg = AnsiColor(bg);
    } else {
        look.Fg = AnsiColor(fg & 7);
        // A bold font draws a double line as one thick bar.
        look.Bold = (fg & 8) != 0 && !Cp437IsBoxLine(cell.Char);
        look.Bg = AnsiColor(bg & 7);
    }
    return look;
}

static size_t PutNumber(char* out, int n) {
    char digits[8];
    size_t len = 0;
    do {
        digits[len++] = (char)('0' + n % 10);
        n /= 10;
    } while (n > 0 && len < sizeof digits);
    for (size_t i = 0; i < len; ++i) out[i] = digits[len - 1 - i];
    return len;
}

size_t FormatSgr(const CellLook& look, char* out) {
    size_t n = 0;
    out[n++] = '\033';
    out[n++] = '[';
    out[n++] = '0';
    auto code = [&](int value) {
        out[n++] = ';';
        n += PutNumber(out + n, value);
    };
    if (look.Bold) code(1);
    if (look.Blink) code(5);
    if (look.Reverse) code(7);
    if (look.Fg >= 0) code(look.Fg < 8 ? 30 + look.Fg : 90 + look.Fg - 8);
    if (look.Bg >= 0) code(look.Bg < 8 ? 40 + look.Bg : 100 + look.Bg - 8);
    out[n++] = 'm';
    return n;
}

static size_t PutUtf8(char* out, char32_t u) {
    if (u < 0x80) {
        out[0] = (char)u;
        return 1;
    }
    if (u < 0x800) {
        out[0] = (char)(0xC0 | (u >> 6));
        out[1] = (char)(0x80 | (u & 0x3F));
        return 2;
    }
    out[0] = (char)(0xE0 | (u >> 12));
    out[1] = (char)(0x80 | ((u >> 6) & 0x3F));
    out[2] = (char)(0x80 | (u & 0x3F));
    return 3;
}

static bool SameLook(const CellLook& a, const CellLook& b) {
    return a.Fg == b.Fg && a.Bg == b.Bg && a.Bold == b.Bold && a.Blink == b.Blink &&
           a.Reverse == b.Reverse;
}

static size_t PutBytes(char* out, const char* bytes, size_t len) {
    for (size_t i = 0; i < len; ++i) out[i] = bytes[i];
    return len;
}

size_t FormatScreenText(char* out, size_t cap, bool mono, int colours, const NarrowGlyphs* narrow) {
    // Each cell needs at most 32 bytes of SGR, 4 of character and, on a
    // terminal that is not UTF-8, the codes into or out of its line-drawing set.
    constexpr size_t cellMax = 52;
    // The line is cleared before its cells, not after them: after the 80th
    // cell an 80-column terminal waits at the last column, and a clear there
    // would take that column's cell with it.
    static const char rowStart[] = "\033[0m\033[K";
    static const char rowEnd[] = "\033[0m\r\n";
    size_t n = 0;
    for (int r = 0; r < ScreenRows; ++r) {
        if (n + sizeof rowStart > cap) return n;
        for (size_t i = 0; i + 1 < sizeof rowStart; ++i) out[n++] = rowStart[i];
        bool haveLook = false;
        bool inLines = false;
        CellLook last;
        for (int c = 0; c < ScreenCols; ++c) {
            if (n + cellMax > cap) return n;
            const ScreenCell& cell = Screen.Cells[r][c];
            CellLook look = LookOfCell(cell, mono, colours);
            if (!haveLook || !SameLook(look, last)) {
                n += FormatSgr(look, out + n);
                last = look;
                haveLook = true;
            }
            unsigned char ch = look.Hidden ? (unsigned char)' ' : cell.Char;
            if (narrow == nullptr) {
                n += PutUtf8(out + n, ch == 0 ? U' ' : Cp437Unicode[ch]);
                continue;
            }
            const NarrowGlyph& g = narrow->Glyph[ch];
            if (g.LineDrawing != inLines) {
                n += g.LineDrawing ? PutBytes(out + n, narrow->EnterLines, narrow->EnterLen)
                                   : PutBytes(out + n, narrow->LeaveLines, narrow->LeaveLen);
                inLines = g.LineDrawing;
            }
            n += PutBytes(out + n, g.Bytes, g.Len);
        }
        if (inLines) {
            if (n + narrow->LeaveLen > cap) return n;
            n += PutBytes(out + n, narrow->LeaveLines, narrow->LeaveLen);
        }
        if (n + sizeof rowEnd > cap) return n;
        for (size_t i = 0; i + 1 < sizeof rowEnd; ++i) out[n++] = rowEnd[i];
    }
    return n;
}
