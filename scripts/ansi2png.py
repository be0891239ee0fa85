#!/usr/bin/python3
"""Renders a terminal capture with ANSI colours (tmux capture-pane -e -p -N)
to a PNG: one cell per character, its background first, then its glyph.

usage: ansi2png.py CAPTURE.TXT OUT.PNG [--cols 80] [--rows 25] [--size 15]
"""
import argparse
import re
import sys

from PIL import Image, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
FONT = FONT_DIR + "DejaVuSansMono.ttf"
FONT_BOLD = FONT_DIR + "DejaVuSansMono-Bold.ttf"

# What a plain cell looks like before any colour is set: a dark terminal.
DEFAULT_FG = 7
DEFAULT_BG = 0


def xterm_palette():
    """The standard xterm 256-colour palette as (r, g, b) tuples."""
    base = [
        (0x00, 0x00, 0x00), (0xcd, 0x00, 0x00), (0x00, 0xcd, 0x00), (0xcd, 0xcd, 0x00),
        (0x00, 0x00, 0xee), (0xcd, 0x00, 0xcd), (0x00, 0xcd, 0xcd), (0xe5, 0xe5, 0xe5),
        (0x7f, 0x7f, 0x7f), (0xff, 0x00, 0x00), (0x00, 0xff, 0x00), (0xff, 0xff, 0x00),
        (0x5c, 0x5c, 0xff), (0xff, 0x00, 0xff), (0x00, 0xff, 0xff), (0xff, 0xff, 0xff),
    ]
    levels = [0, 95, 135, 175, 215, 255]
    cube = [(levels[r], levels[g], levels[b])
            for r in range(6) for g in range(6) for b in range(6)]
    greys = [(8 + 10 * i,) * 3 for i in range(24)]
    return base + cube + greys


PALETTE = xterm_palette()


class Pen:
    """The drawing state the SGR codes change. Colours are palette indexes
    or (r, g, b) tuples for direct colour."""

    def __init__(self):
        self.reset()

    def reset(self):
        self.fg = DEFAULT_FG
        self.bg = DEFAULT_BG
        self.bold = False
        self.blink = False
        self.reverse = False

    def key(self):
        return (self.fg, self.bg, self.bold, self.blink, self.reverse)


def extended_colour(params, i):
    """Reads 5;n or 2;r;g;b after a 38 or 48; returns (colour, next index)."""
    if i < len(params) and params[i] == 5 and i + 1 < len(params):
        return params[i + 1] & 0xff, i + 2
    if i < len(params) and params[i] == 2 and i + 3 < len(params):
        return tuple(v & 0xff for v in params[i + 1:i + 4]), i + 4
    return None, len(params)


def apply_sgr(pen, text):
    # tmux writes 38;5;n, some programs 38:5:n: both read the same way.
    params = [int(p) if p else 0 for p in re.split("[;:]", text)] if text else [0]
    i = 0
    while i < len(params):
        p = params[i]
        i += 1
        if p == 0:
            pen.reset()
        elif p == 1:
            pen.bold = True
        elif p == 22:
            pen.bold = False
        elif p in (5, 6):
            pen.blink = True
        elif p == 25:
            pen.blink = False
        elif p == 7:
            pen.reverse = True
        elif p == 27:
            pen.reverse = False
        elif 30 <= p <= 37:
            pen.fg = p - 30
        elif 90 <= p <= 97:
            pen.fg = p - 90 + 8
        elif p == 39:
            pen.fg = DEFAULT_FG
        elif 40 <= p <= 47:
            pen.bg = p - 40
        elif 100 <= p <= 107:
            pen.bg = p - 100 + 8
        elif p == 49:
            pen.bg = DEFAULT_BG
        elif p in (38, 48):
            colour, i = extended_colour(params, i)
            if colour is not None:
                if p == 38:
                    pen.fg = colour
                else:
                    pen.bg = colour
        # Anything else (underline, italics, ...) does not change the picture here.


ESCAPE = re.compile(r"\x1b\[([0-9;:]*)([A-Za-z])|\x1b[()][0-9A-Za-z]|\x1b.")


def parse(capture, cols, rows):
    """Turns the capture into rows of (char, pen key) cells. The pen carries
    over from one line to the next, as tmux writes a change only once."""
    pen = Pen()
    blank = lambda: (" ", Pen().key())
    grid = []
    for line in capture.split("\n")[:rows]:
        cells = []
        pos = 0
        for m in ESCAPE.finditer(line):
            for ch in line[pos:m.start()]:
                cells.append((ch, pen.key()))
            pos = m.end()
            if m.group(2) == "m":
                apply_sgr(pen, m.group(1))
        for ch in line[pos:]:
            cells.append((ch, pen.key()))
        cells = [c for c in cells if c[0] not in "\r"][:cols]
        cells += [(" ", pen.key())] * (cols - len(cells))
        grid.append(cells)
    while len(grid) < rows:
        grid.append([blank() for _ in range(cols)])
    return grid


def rgb(colour):
    return colour if isinstance(colour, tuple) else PALETTE[colour]


def cell_colours(key):
    fg, bg, bold, _blink, reverse = key
    # As xterm does by default: bold turns the eight plain colours bright.
    if bold and isinstance(fg, int) and fg < 8:
        fg += 8
    if reverse:
        fg, bg = bg, fg
    return rgb(fg), rgb(bg)


SUPERSAMPLE = 4


def is_line_glyph(ch):
    """Box-drawing and block characters, which must meet their neighbours."""
    return "\u2500" <= ch <= "\u259f"


class LineGlyphs:
    """Masks for line and block glyphs. Hinted at a small size, the font
    draws them a pixel short or off centre here and there, so the frames
    show seams; drawn large and scaled down to the cell they line up."""

    def __init__(self, size, cell_w, cell_h):
        self.fonts = {False: ImageFont.truetype(FONT, size * SUPERSAMPLE),
                      True: ImageFont.truetype(FONT_BOLD, size * SUPERSAMPLE)}
        self.cell = (cell_w, cell_h)
        big = self.fonts[False]
        self.width = round(big.getlength("M"))
        # The full-height line spans the font's whole line: that span is the cell.
        self.top, self.bottom = ink_span(big, "\u2502", 1)
        # Moved sideways so a vertical line falls on a pixel column rather
        # than smeared over two.
        left, right = ink_span(big, "\u2502", 0)
        centre = (left + right) // 2
        self.shift = (centre // SUPERSAMPLE) * SUPERSAMPLE + SUPERSAMPLE // 2 - centre
        self.masks = {}

    def mask(self, ch, bold):
        key = (ch, bold)
        if key not in self.masks:
            tile = Image.new("L", (self.width, self.bottom - self.top), 0)
            ImageDraw.Draw(tile).text((self.shift, -self.top), ch, font=self.fonts[bold], fill=255)
            self.masks[key] = tile.resize(self.cell, Image.Resampling.BOX)
        return self.masks[key]


def ink_span(font, ch, axis):
    """First and one past the last column (axis 0) or row (axis 1) with ink
    of ch drawn at (0, 0)."""
    pad = font.size
    probe = Image.new("L", (font.size * 3, font.size * 3), 0)
    ImageDraw.Draw(probe).text((pad, pad), ch, font=font, fill=255)
    box = probe.getbbox()
    return box[axis] - pad, box[axis + 2] - pad


def render(grid, size):
    fonts = {False: ImageFont.truetype(FONT, size),
             True: ImageFont.truetype(FONT_BOLD, size)}
    cell_w = round(fonts[False].getlength("M"))
    ascent, descent = fonts[False].getmetrics()
    cell_h = ascent + descent
    lines = LineGlyphs(size, cell_w, cell_h)
    rows, cols = len(grid), len(grid[0])
    image = Image.new("RGB", (cols * cell_w, rows * cell_h))
    for y, row in enumerate(grid):
        for x, (ch, key) in enumerate(row):
            fg, bg = cell_colours(key)
            bold = key[2]
            # Each glyph is drawn on its own cell, so a glyph wider than the
            # cell does not spill onto its neighbour.
            tile = Image.new("RGB", (cell_w, cell_h), bg)
            # Blinking text is shown in its visible phase.
            if is_line_glyph(ch):
                tile.paste(fg, (0, 0), lines.mask(ch, bold))
            elif ch != " ":
                ImageDraw.Draw(tile).text((0, 0), ch, font=fonts[bold], fill=fg)
            image.paste(tile, (x * cell_w, y * cell_h))
    return image


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("capture")
    ap.add_argument("png")
    ap.add_argument("--cols", type=int, default=80)
    ap.add_argument("--rows", type=int, default=25)
    ap.add_argument("--size", type=int, default=15, help="font size in pixels")
    args = ap.parse_args()
    with open(args.capture, encoding="utf-8", errors="replace") as f:
        capture = f.read()
    image = render(parse(capture, args.cols, args.rows), args.size)
    # Few colours: a palette image stays small.
    image = image.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    image.save(args.png, optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
