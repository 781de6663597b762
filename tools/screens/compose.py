#!/usr/bin/env python3
"""Composes the magazine's screens from their editable sources.

Every screen is described by a small command file in src/ (one per screen).
The commands paint an 80x25 canvas of code page 437 cells; the canvas is then
written twice when the source asks for a twin: once as an ANSI screen with
block and shade glyphs and a SAUCE record, once as a plain-ASCII screen that
keeps the design and the colours but draws it with printable ASCII only.

Each screen's lettering is drawn in its source as a pixel picture (two pixel
rows to a text row) and shaded here from the screen's one light source: a
gradient along the light, brighter tones on the edges that face it, darker
ones on the far edges and a drop shadow on the side away from it.  Between
two colours of a ramp the composer puts the shade glyphs, so every ramp must
pair a bright colour with a dark one (0-7) at each step.

Both outputs follow the rules the program's interpreter and screen mirror
agree on: they start with a colour reset and a cursor home, never write
column 80, end row 25 without a line break, and use only colour and cursor
sequences the interpreter knows.

A piece (a source ending in .pce) is art the program draws itself, over
whatever screen is showing: the tracks menu's panel and the save dialog's
box.  The composer writes it as a C++ table, one string per row for the
program's art writer, into the file its `table` line names, and a screen
can show the same art with the `piece` command.  Holes in a piece are
skipped with a cursor move; fields are where the program writes, checked to
be blank on their colour.

Usage: compose.py [--out DIR] [--modules DIR] [--tables DIR] [screen ...]
(default: every source, into resources/ of the repository, with the module
figures read from the modules in resources/, and every piece's table under
the repository).
"""

import argparse
import os
import random
import shlex
import struct
import sys

import module_figures

HERE = os.path.dirname(os.path.abspath(__file__))
SRC_DIR = os.path.join(HERE, "src")
RAMP_FILE = os.path.join(HERE, "ramps.txt")
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
DEFAULT_OUT = os.path.join(REPO, "resources")

COLS = 80          # screen width; column 80 is never written
ROWS = 25
LAST_COL = 79      # last column a screen writes

FULL, UPPER, LOWER, LEFT, RIGHT = 0xDB, 0xDF, 0xDC, 0xDD, 0xDE
LIGHT, MEDIUM, DARK = 0xB0, 0xB1, 0xB2
BLANK = 0x20
STAR_GLYPHS = (0xFA, 0xF9, 0x2E, 0x2B, 0x2A)

# PC colour number (0-7) to the digit of the ANSI colour sequence.
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]

# ASCII stand-ins for code page 437 glyphs outside lettering.  Lettering and
# shading are handled by ascii_for_cell, which looks at the cell's pixels and
# neighbours.
ASCII_GLYPHS = {
    FULL: "#", DARK: "%", MEDIUM: ":", LIGHT: ".",
    LEFT: ":", RIGHT: ":",
    0xC4: "-", 0xCD: "=", 0xB3: ":", 0xBA: ":",
    0xDA: ".", 0xBF: ".", 0xC0: "`", 0xD9: "'",
    0xC9: ".", 0xBB: ".", 0xC8: "`", 0xBC: "'",
    0xD5: ".", 0xB8: ".", 0xD4: "`", 0xBE: "'",
    0xD6: ".", 0xB7: ".", 0xD3: "`", 0xBD: "'",
    0xC3: ":", 0xB4: ":", 0xC2: "-", 0xC1: "-", 0xC5: "+",
    0xC6: ":", 0xB5: ":", 0xD1: "=", 0xCF: "=",
    0xF9: ".", 0xFA: ".", 0xFE: "o", 0x07: "*", 0xF8: "o",
    0xAF: ">", 0xAE: "<", 0x10: ">", 0x11: "<",
    0x1E: "^", 0x1F: "v", 0x18: "^", 0x19: "v",
    0xF4: "(", 0xF5: ")", 0xF0: "=", 0xF7: "~",
    0xFB: "v", 0x9B: "c", 0x9C: "L", 0x9D: "Y",
}

# Light directions: where the light comes from, as (dx, dy).
LIGHTS = {
    "top-left": (-1, -1), "top": (0, -1), "top-right": (1, -1),
    "left": (-1, 0), "right": (1, 0), "bottom": (0, 1),
}


class ComposeError(Exception):
    pass


# ----------------------------------------------------------------------------
# Colour ramps and tones


def load_ramps(path=RAMP_FILE):
    """Ramps: a name and a list of colours from light to dark."""
    ramps = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            ramps[line[0]] = [int(c) for c in line[1:]]
    return ramps


def check_ramp(name, colours):
    """A shaded ramp needs a dark colour (0-7) in every neighbouring pair: a
    shade glyph mixes a foreground over a background, and only 0-7 can be a
    background.  Two bright neighbours are bridged over the dark colour that
    follows them, so they must be followed by one."""
    for i, (a, b) in enumerate(zip(colours, colours[1:])):
        if a >= 8 and b >= 8 and (i + 2 >= len(colours) or colours[i + 2] >= 8):
            raise ComposeError("ramp %s: %d and %d are both bright, no shade "
                               "glyph can mix them" % (name, a, b))


class Tone:
    """One step of a gradient: a glyph drawn in fg over bg, and the single
    colour that stands for it where only one colour fits (half blocks and
    the ASCII twin)."""

    def __init__(self, glyph, fg, bg, main):
        self.glyph, self.fg, self.bg, self.main = glyph, fg, bg, main


def tones_of(colours, shaded=True, bridge=True):
    """Expands a ramp into tones, with the three shade glyphs between every
    two neighbouring colours.  Without bridge two bright neighbours meet in
    a clean step: yellow thinned over dark red reads as olive from a
    distance, where yellow straight onto bright red stays one warm ramp."""
    out = []
    for i, a in enumerate(colours):
        out.append(Tone(FULL, a, 0, a))
        if i + 1 == len(colours) or not shaded:
            continue
        b = colours[i + 1]
        if a >= 8 and b >= 8 and not bridge:
            continue
        if a >= 8 and b >= 8:
            # bright to bright (yellow to bright red): the first colour thinned
            # over the dark one that follows, which keeps the steps in order of
            # brightness (yellow, dense yellow on red, half yellow on red,
            # bright red) where a full dark band between them would not
            d = colours[i + 2]
            out += [Tone(DARK, a, d, a), Tone(MEDIUM, a, d, b)]
        elif b < 8:
            out += [Tone(DARK, a, b, a), Tone(MEDIUM, a, b, a),
                    Tone(LIGHT, a, b, b)]
        elif a < 8:
            out += [Tone(LIGHT, b, a, a), Tone(MEDIUM, b, a, b),
                    Tone(DARK, b, a, b)]
    return out


def pick(seq, pos, span):
    """Element of seq for position pos of span positions, spread evenly."""
    if span <= 1:
        return seq[0]
    return seq[max(0, min(len(seq) - 1, round(pos * (len(seq) - 1) / (span - 1))))]


# ----------------------------------------------------------------------------
# The canvas


class Cell:
    __slots__ = ("ch", "fg", "bg", "asc", "afg", "abg", "kind", "px")

    def __init__(self):
        self.ch, self.fg, self.bg = BLANK, 7, 0
        self.asc = None          # explicit ASCII character, if any
        self.afg = self.abg = None   # explicit ASCII colours, if any
        self.kind = None         # "letter", "shadow" or "pixel" for drawn art
        self.px = (False, False)  # lettering pixels (top, bottom) of the cell


class Canvas:
    def __init__(self):
        self.cells = [[Cell() for _ in range(COLS + 1)] for _ in range(ROWS + 1)]
        self.free = []           # rectangles that must stay empty on black
        self.marks = []
        self.stars = []          # starfields, scattered last
        self.letter_boxes = []   # (x1, y1, x2, y2) of every piece of lettering
        self.light = LIGHTS["top-left"]
        self.holes = set()       # cells of a piece that its table skips
        self.fields = []         # rectangles of a piece the program fills

    def cell(self, x, y):
        if not (1 <= x <= LAST_COL and 1 <= y <= ROWS):
            return None
        return self.cells[y][x]

    def put(self, x, y, ch, fg, bg, asc=None, afg=None, abg=None):
        c = self.cell(x, y)
        if c is None:
            return
        c.ch, c.fg, c.bg = ch, fg, bg
        c.asc, c.afg, c.abg, c.kind, c.px = asc, afg, abg, None, (False, False)

    def halves(self, x, y):
        """The colours a viewer sees in the top and bottom half of a cell."""
        c = self.cell(x, y)
        if c is None or c.ch in (BLANK, 0):
            return (c.bg, c.bg) if c else (0, 0)
        if c.ch == UPPER:
            return c.fg, c.bg
        if c.ch == LOWER:
            return c.bg, c.fg
        if c.ch == FULL:
            return c.fg, c.fg
        if c.ch in (DARK, MEDIUM):
            return c.fg, c.fg
        return c.bg, c.bg


def check_colours(fg, bg):
    if not (0 <= fg <= 15 and 0 <= bg <= 7):
        raise ComposeError("colour out of range: fg %d bg %d" % (fg, bg))


def put_halves(cell, ctop, cbot):
    """One cell showing colour ctop over colour cbot."""
    if ctop == cbot:
        cell.ch, cell.fg, cell.bg = (FULL, ctop, 0) if ctop else (BLANK, 7, 0)
        return
    if cbot < 8:
        cell.ch, cell.fg, cell.bg = UPPER, ctop, cbot
    elif ctop < 8:
        cell.ch, cell.fg, cell.bg = LOWER, cbot, ctop
    elif ctop == 8:
        # Two bright colours cannot share a cell.  Dark grey (a shadow) goes
        # black, which it nearly is, rather than lighting the other half's
        # colour down to grey.
        cell.ch, cell.fg, cell.bg = LOWER, cbot, 0
    else:
        # otherwise the lower one goes dark (dark grey to black)
        cell.ch, cell.fg, cell.bg = UPPER, ctop, cbot - 8


def set_pixel(cv, x, py, colour, kind="pixel"):
    """Sets one pixel: column x, pixel row py (two per text row, from 0)."""
    c = cv.cell(x, py // 2 + 1)
    if c is None:
        return
    top, bot = cv.halves(x, py // 2 + 1)
    if py % 2 == 0:
        top = colour
    else:
        bot = colour
    put_halves(c, top, bot)
    c.asc = c.afg = c.abg = None
    c.kind, c.px = kind, (False, False)


# ----------------------------------------------------------------------------
# Lettering


def parse_pixels(block):
    rows = [r.rstrip() for r in block]
    width = max((len(r) for r in rows), default=0)
    return [r.ljust(width) for r in rows]


def slanted(rows, slant):
    """Leans a pixel picture to the right: every `slant` pixel rows from the
    bottom shift one column further right."""
    if slant <= 0:
        return rows
    h = len(rows)
    shifts = [(h - 1 - r) // slant for r in range(h)]
    width = max(len(r) + s for r, s in zip(rows, shifts))
    return [(" " * s + r).ljust(width) for r, s in zip(rows, shifts)]


def draw_letters(cv, x0, y0, rows, tones, shadow=None, edge=1, soft=False,
                 start_bottom=False, clear_counters=False, lit_rows=None,
                 row_tones=None):
    """Paints a lettering picture: '#' pixels, two pixel rows to a text row,
    the first pixel row in the top half of row y0 (the bottom half with
    start_bottom).  Full cells take a tone of the ramp from the light: the
    gradient runs along the light's direction, cells on an edge that faces
    the light are `edge` tones brighter, cells on the far edges `edge` tones
    darker.  Half cells are half blocks in their tone's main colour.  A
    shadow colour adds a drop shadow one column and one pixel away from the
    light; soft draws the shadow's whole cells with a shade glyph.  With
    clear_counters the shadow stays out of the space between the strokes of
    one letter (the cup of a "u", the gap under an "r"'s arm) even where that
    space is open to the outside, so it cannot read as a thin extra stroke.
    lit_rows keeps the bright edge to the lettering's first text rows: a
    lit step lower down, inside a letter, reads as a hole.  row_tones gives
    the tone of each text row (an index into tones, from the first row down)
    in place of the gradient, so that a band of the ramp lies on the same
    rows across every letter."""
    lx, ly = cv.light
    off = 1 if start_bottom else 0
    h, w = len(rows), max((len(r) for r in rows), default=0)

    def px(c, r):
        r -= off
        return 0 <= r < h and 0 <= c < len(rows[r]) and rows[r][c] == "#"

    # the shadow falls only outside the letters: in their counters it would
    # fill the holes that make an "e" an "e"
    outside = set()
    stack = [(-2, -2)]
    while stack:
        c, r = stack.pop()
        if (c, r) in outside or not (-2 <= c <= w + 2 and -2 <= r <= h + off + 2):
            continue
        if px(c, r):
            continue
        outside.add((c, r))
        stack += [(c + 1, r), (c - 1, r), (c, r + 1), (c, r - 1)]

    def bay(c, r):
        # an open counter, like the lower one of an "e" or the upper one of
        # an "a": letter pixels on one side of the row and above and below in
        # the column.  A shadow there would close the opening that makes the
        # letter read.
        reach = range(1, 9)
        return lx != 0 and ly != 0 and \
            (any(px(c + d, r) for d in reach) or any(px(c - d, r) for d in reach)) and \
            any(px(c, r - d) for d in reach) and any(px(c, r + d) for d in reach)

    # a letter is a run of columns that hold pixels; the blank columns
    # between runs are the gaps between letters
    used = [any(px(c, r) for r in range(off, h + off)) for c in range(w)]

    def inside_letter(c, r):
        if not clear_counters or not (0 <= c < w) or not used[c]:
            return False
        left = right = False
        d = c - 1
        while d >= 0 and used[d]:
            left |= px(d, r)
            d -= 1
        d = c + 1
        while d < w and used[d]:
            right |= px(d, r)
            d += 1
        return left and right

    def shade_px(c, r):
        return shadow is not None and (c, r) in outside and \
            px(c + lx, r + ly) and not bay(c, r) and not inside_letter(c, r)

    ncells = (h + off + 1) // 2
    n = len(tones)

    def tone_index(cc, cr, top, bot):
        if row_tones is not None:
            g = row_tones[min(cr, len(row_tones) - 1)] / max(1, n - 1)
        elif ly != 0:
            g = cr / max(1, ncells - 1)
            if ly > 0:
                g = 1 - g
            if lx != 0:
                # a light from a corner also darkens the lettering a little
                # towards the far side
                gx = cc / max(1, w - 1)
                g = 0.85 * g + 0.15 * (gx if lx < 0 else 1 - gx)
        else:
            g = cc / max(1, w - 1)
            if lx > 0:
                g = 1 - g
        i = g * (n - 1)
        r_top, r_bot = 2 * cr, 2 * cr + 1
        lit = dark = False
        # an edge catches the light only where it faces open space: the
        # crossbar under the closed counter of an "e" stays in its tone
        if ly < 0:
            lit |= top and (cc, r_top - 1) in outside or \
                (bot and not top and (cc, r_top) in outside)
            dark |= bot and not px(cc, r_bot + 1) or (top and not bot)
        if ly > 0:
            lit |= bot and not px(cc, r_bot + 1) or (top and not bot)
            dark |= top and not px(cc, r_top - 1) or (bot and not top)
        if ly == 0:
            lit |= not (px(cc + lx, r_top) or px(cc + lx, r_bot))
            dark |= not (px(cc - lx, r_top) or px(cc - lx, r_bot))
        if lit_rows is not None and cr >= lit_rows:
            lit = False
        if lit and not dark:
            i -= edge
        elif dark and not lit:
            i += edge
        return max(0, min(n - 1, int(round(i))))

    x_lo, x_hi, y_lo, y_hi = None, None, None, None
    for cr in range(ncells + 1):
        for cc in range(-1, w + 2):
            top, bot = px(cc, 2 * cr), px(cc, 2 * cr + 1)
            st, sb = shade_px(cc, 2 * cr), shade_px(cc, 2 * cr + 1)
            if not (top or bot or st or sb):
                continue
            x, y = x0 + cc, y0 + cr
            cell = cv.cell(x, y)
            if cell is None:
                continue
            under_top, under_bot = cv.halves(x, y)
            if top or bot:
                tone = tones[tone_index(cc, cr, top, bot)]
                if top and bot:
                    cell.ch, cell.fg = tone.glyph, tone.fg
                    cell.bg = tone.bg if tone.glyph != FULL else 0
                else:
                    ctop = tone.main if top else (shadow if st else under_top)
                    cbot = tone.main if bot else (shadow if sb else under_bot)
                    put_halves(cell, ctop, cbot)
                cell.kind, cell.px = "letter", (top, bot)
                cell.asc, cell.afg, cell.abg = None, tone.main, None
                x_lo = x if x_lo is None else min(x_lo, x)
                x_hi = x if x_hi is None else max(x_hi, x)
                y_lo = y if y_lo is None else min(y_lo, y)
                y_hi = y if y_hi is None else max(y_hi, y)
            else:
                ctop = shadow if st else under_top
                cbot = shadow if sb else under_bot
                if st and sb and soft:
                    cell.ch, cell.fg, cell.bg = MEDIUM, shadow, 0
                else:
                    put_halves(cell, ctop, cbot)
                cell.kind, cell.px = "shadow", (st, sb)
                cell.asc, cell.afg, cell.abg = None, shadow, None
    if x_lo is not None:
        cv.letter_boxes.append((x_lo, y_lo, x_hi, y_hi))


# ----------------------------------------------------------------------------
# Drawing commands


def parse_opts(args):
    pos, opts = [], {}
    for a in args:
        if "=" in a and not a.startswith("="):
            k, v = a.split("=", 1)
            opts[k] = v
        else:
            pos.append(a)
    return pos, opts


def decode_text(s):
    """Text arguments may carry {XX} for a code page 437 byte in hex."""
    out, i = [], 0
    while i < len(s):
        if s[i] == "{" and i + 3 < len(s) and s[i + 3] == "}":
            out.append(int(s[i + 1:i + 3], 16))
            i += 4
        else:
            out.append(ord(s[i]))
            i += 1
    return out


def draw_text(cv, x, y, fg, bg, text, asc_text=None):
    check_colours(fg, bg)
    codes = decode_text(text)
    for n, b in enumerate(codes):
        a = asc_text[n] if asc_text is not None and n < len(asc_text) else None
        cv.put(x + n, y, b, fg, bg, asc=a)


class Composer:
    def __init__(self, ramps, modules_dir):
        self.ramps = ramps
        self.modules_dir = modules_dir

    def ramp(self, name):
        if name in self.ramps:
            cols = self.ramps[name]
        else:
            cols = [int(c) for c in name.split(",")]
        check_ramp(name, cols)
        return cols

    # Each cmd_* takes the canvas, positional words and options.

    def cmd_light(self, cv, pos, opts):
        """The screen's one light source: top-left, top, top-right, left or
        right.  Lettering, panels and shadows follow it."""
        if pos[0] not in LIGHTS:
            raise ComposeError("unknown light %r" % pos[0])
        cv.light = LIGHTS[pos[0]]

    def cmd_fill(self, cv, pos, opts):
        x1, y1, x2, y2 = map(int, pos[:4])
        ch = decode_text(pos[4])[0]
        fg, bg = int(pos[5]), int(pos[6])
        check_colours(fg, bg)
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                cv.put(x, y, ch, fg, bg, asc=opts.get("asc"))

    def cmd_text(self, cv, pos, opts):
        x, y, fg, bg = map(int, pos[:4])
        draw_text(cv, x, y, fg, bg, pos[4], opts.get("asc"))

    def cmd_ctext(self, cv, pos, opts):
        """Text centred between two columns."""
        x1, x2, y, fg, bg = map(int, pos[:5])
        n = len(decode_text(pos[5]))
        draw_text(cv, x1 + (x2 - x1 + 1 - n) // 2, y, fg, bg, pos[5], opts.get("asc"))

    def cmd_rtext(self, cv, pos, opts):
        """Text that ends at a column."""
        x2, y, fg, bg = map(int, pos[:4])
        n = len(decode_text(pos[4]))
        draw_text(cv, x2 - n + 1, y, fg, bg, pos[4], opts.get("asc"))

    def cmd_gtext(self, cv, pos, opts):
        """Text with a colour gradient across its letters."""
        x, y = int(pos[0]), int(pos[1])
        cols = [int(c) for c in pos[2].split(",")] if pos[2] not in self.ramps \
            else self.ramps[pos[2]]
        codes = decode_text(pos[3])
        bg = int(opts.get("bg", 0))
        for n, b in enumerate(codes):
            cv.put(x + n, y, b, pick(cols, n, len(codes)), bg)

    def cmd_letters(self, cv, pos, opts, block):
        """Lettering drawn in the source: x y ramp, then pixel rows ('#' set).
        Options: shadow=c, soft=1, edge=n, slant=n, x2=c (centre between x
        and x2), bottom=1 (first pixel row in the lower half of row y),
        counters=clear (no shadow between the strokes of a letter),
        lit=n (bright edges only in the first n text rows), bridge=0 (two
        bright neighbours of the ramp meet without shade glyphs),
        tones=i,.. (the tone of each text row, by its index in the ramp's
        tones, in place of the gradient)."""
        x, y = int(pos[0]), int(pos[1])
        tones = tones_of(self.ramp(pos[2]), bridge=opts.get("bridge") != "0")
        rows = slanted(parse_pixels(block), int(opts.get("slant", 0)))
        width = max(len(r.rstrip()) for r in rows)
        if "x2" in opts:
            x = x + (int(opts["x2"]) - x + 1 - width) // 2
        shadow = int(opts["shadow"]) if "shadow" in opts else None
        draw_letters(cv, x, y, rows, tones, shadow, int(opts.get("edge", 1)),
                     opts.get("soft") == "1", opts.get("bottom") == "1",
                     opts.get("counters") == "clear",
                     int(opts["lit"]) if "lit" in opts else None,
                     [int(t) for t in opts["tones"].split(",")] if "tones" in opts else None)

    def cmd_sun(self, cv, pos, opts):
        """A setting sun: cx cy radius ramp horizon=py tones=i,..
        [slits=a-b,..] [asc=c,..].  A round disc in pixels (two per
        text row, from 0; a pixel is as wide as it is tall) centred on
        column cx and pixel row cy, hidden from pixel row horizon down.
        Each text row of the disc takes one tone of the ramp, given by its
        index from the top row down (the source lists them, so that
        neighbouring bands are never more than a half-tone apart); a half
        row beside a slit takes the tone's main colour.  The slits are pixel
        rows cut out of it.  asc gives the twin's character for each text
        row (dense ones for the body, lighter ones for the half rows beside
        the slits); where the edge of the disc steps by half a row the twin
        rounds it off with d, b, Y and P beside a whole cell, a dot further
        out."""
        cx, cy, r = int(pos[0]), float(pos[1]), float(pos[2])
        tones = tones_of(self.ramp(pos[3]))
        horizon = int(opts["horizon"])
        slit = set()
        for part in opts.get("slits", "").split(","):
            if part:
                a, _, b = part.partition("-")
                slit.update(range(int(a), int(b or a) + 1))
        picks = [int(t) for t in opts["tones"].split(",")]
        asc_chars = opts["asc"].split(",") if "asc" in opts else None

        def inside(x, py):
            if py in slit or py >= horizon or py < 0:
                return False
            dx, dy = x - cx, py + 0.5 - cy
            return dx * dx + dy * dy <= r * r

        x_lo = int(cx - r) - 1
        x_hi = int(cx + r) + 1
        first_py = next(py for py in range(horizon) if inside(cx, py))
        first_row = first_py // 2 + 1
        last_row = (horizon - 1) // 2 + 1
        for y in range(first_row, last_row + 1):
            i = y - first_row
            band = tones[picks[min(len(picks) - 1, i)]]
            whole_row = inside(cx, 2 * (y - 1)) and inside(cx, 2 * (y - 1) + 1)
            for x in range(x_lo, x_hi + 1):
                c = cv.cell(x, y)
                # the sun sets behind the lettering and its shadow
                if c is None or c.kind in ("letter", "shadow"):
                    continue
                top, bot = inside(x, 2 * (y - 1)), inside(x, 2 * (y - 1) + 1)
                if not (top or bot):
                    continue
                if top and bot:
                    c.ch, c.fg = band.glyph, band.fg
                    c.bg = band.bg if band.glyph != FULL else 0
                else:
                    ut, ub = cv.halves(x, y)
                    put_halves(c, band.main if top else ut, band.main if bot else ub)
                c.asc = c.abg = None
                c.afg = band.main
                c.kind, c.px = "art", (top, bot)
                if asc_chars is not None:
                    c.asc = asc_chars[min(len(asc_chars) - 1, i)]
                    if whole_row and not (top and bot):
                        # the edge of the disc steps by half a row here:
                        # rounded next to a whole cell, a dot further out
                        d = 1 if x < cx else -1
                        full = inside(x + d, 2 * (y - 1)) and inside(x + d, 2 * (y - 1) + 1)
                        if bot:
                            c.asc = ("d" if d > 0 else "b") if full else "."
                        else:
                            c.asc = ("Y" if d > 0 else "P") if full else "'"
                    c.abg = 0
        cv.letter_boxes.append((x_lo, first_row, x_hi, last_row))

    def cmd_grid(self, cv, pos, opts):
        """A floor in perspective: x1 x2 horizon bottom vx colours
        lines=o,.. [rays=n] [spread=f] [gap=g].  Pixel rows horizon..bottom
        (two per text row, from 0).  The horizon is a line across; the
        other lines across lie the given numbers of pixel rows below it,
        closer together towards the horizon as a floor in perspective is.
        The rays run from the vanishing point, column vx on the horizon, to
        the bottom, ray j reaching it j * spread columns from vx, each a
        continuous line of pixels (a run of them on every pixel row, the
        runs touching corner to corner).  Near the horizon the runs would
        run together: where the rays lie less than gap columns apart each
        is one pixel a row, a dotted line.  The colours go from far to
        near, each used for an equal share of the depth: the floor
        brightens towards the viewer.

        The twin draws the same floor with lines: a line across is a row of
        "-" (in the top half of its text row) or "_" (in the bottom half),
        the horizon a row of "=", and a ray a ":" where it runs straight
        down a row (a "|" would start a pipe colour code), a "/" or "\\"
        where it steps a column, and a "/" or "\\" with a run of "_" along
        the row's foot where it steps more, so each ray stays one unbroken
        line.  Near the vanishing point, where those runs would reach the
        next ray, a ray is one "/" or "\\" a row."""
        x1, x2, top, bottom, vx = map(int, pos[:5])
        cols = [int(c) for c in pos[5].split(",")]
        lines = [int(o) for o in opts["lines"].split(",")]
        rays = int(opts.get("rays", 4))
        spread = float(opts.get("spread", 9.0))
        gap = float(opts.get("gap", 2.5))
        depth = bottom - top
        horizon_colour = int(opts.get("horizon_colour", cols[-1]))

        def colour(py):
            f = (py - top) / max(1, depth + 1)
            return cols[min(len(cols) - 1, int(f * len(cols)))]

        asc = {}     # (x, y) -> twin character and colour

        def twin(x, y, ch, fg, over=None):
            if not (x1 <= x <= x2):
                return
            old = asc.get((x, y))
            if old is not None and over is not None:
                ch = over(old[0], ch)
                if ch == old[0]:
                    fg = old[1]
            asc[(x, y)] = (ch, fg)

        # the lines across first, the rays over them
        line_rows = set()
        for o in [0] + lines:
            py = top + o
            for x in range(x1, x2 + 1):
                set_pixel(cv, x, py, horizon_colour if o == 0 else colour(py))
            # two lines in one text row are one line in the twin
            if py // 2 + 1 in line_rows:
                continue
            line_rows.add(py // 2 + 1)
            for x in range(x1, x2 + 1):
                twin(x, py // 2 + 1, "=" if o == 0 else "_" if py % 2 else "-",
                     horizon_colour if o == 0 else colour(py))

        def crossing(line, ray):
            # where a ray crosses a line: a plus for a straight ray through
            # a line in the middle of the row, the line for the horizon and
            # for a ray's foot along it, else the ray
            if line == "-" and ray == ":":
                return "+"
            if line == "=" or ray in "_-" and line in "-_":
                return line
            return ray

        # where the rays lie closer than gap columns the runs would run
        # together: each ray is one pixel a row there, a dotted line
        close = top + max(1, int(-(-gap * (depth + 1) // spread)))
        start = top + 1
        for j in range(-rays, rays + 1):
            slope = j * spread / (depth + 1)        # columns per pixel row
            for py in range(start, bottom + 1):
                # the pixel row spans py..py+1: the columns whose middles
                # the ray passes over in it
                a = vx + slope * (py - top)
                b = vx + slope * (py + 1 - top)
                lo, hi = min(a, b), max(a, b)
                xs = [x for x in range(int(lo) - 1, int(hi) + 2) if lo <= x < hi]
                if not xs or py < close:
                    xs = [round((a + b) / 2)]
                for x in xs:
                    if x1 <= x <= x2:
                        set_pixel(cv, x, py, colour(py))
            # the twin: text row y holds pixel rows 2y-2 (its "-" level)
            # and 2y-1 (its "_" level); the ray enters it half a pixel row
            # above the first and leaves it half a row below the second
            # (only the rows the floor fills to their foot: a row that the
            # floor only half fills would put the twin's lines at its foot)
            for y in range(start // 2 + 1, (bottom + 1) // 2 + 1):
                ea = vx + slope * (2 * y - 2.5 - top)
                eb = vx + slope * (2 * y - 0.5 - top)
                a, b = round(ea), round(eb)
                fg = colour(2 * (y - 1) + 1)
                step = "\\" if b > a else "/"
                if 2 * y - 1.5 - top <= 2 * rays:
                    # close to the vanishing point, where the outer rays'
                    # steps would be longer than the gaps between the
                    # rays: one character a row
                    twin(round((ea + eb) / 2), y, ":" if j == 0 else step, fg, crossing)
                elif a == b:
                    twin(a, y, ":", fg, crossing)
                else:
                    # a step down and along: the slant, then a foot of "_"
                    twin(a, y, step, fg, crossing)
                    for x in range(min(a, b) + 1, max(a, b)):
                        twin(x, y, "_", fg, crossing)
        for (x, y), (ch, fg) in asc.items():
            c = cv.cell(x, y)
            if c is not None:
                c.asc, c.afg, c.abg = ch, fg, 0
        # the rest of the floor is blank in the twin too
        for y in range(top // 2 + 1, bottom // 2 + 2):
            for x in range(x1, x2 + 1):
                c = cv.cell(x, y)
                if c is not None and (x, y) not in asc:
                    c.asc, c.afg, c.abg = " ", 7, 0

    def cmd_ridge(self, cv, pos, opts):
        """A mountain ridge: base_py colour, then one height in pixels per
        column from column 1 (or x=), as digits and letters (a=10 ...
        z=35).  With rim=c the ridge's outline (the pixels open to the sky
        above or beside them) takes colour c on the slopes that face the
        light, the side lit= names (left or right), and dark=c on the
        others; with shade=c the body's whole cells are a light shade of c
        over its colour.  The twin draws the outline with / \\ _ and -,
        the body below it with a haze of colons."""
        base, colour = int(pos[0]), int(pos[1])
        heights = [int(ch, 36) for ch in "".join(opts.get("h", "").split())]
        x0 = int(opts.get("x", 1))
        rim = int(opts["rim"]) if "rim" in opts else None
        dark = int(opts.get("dark", colour))
        toward = 1 if opts.get("lit", "right") == "right" else -1

        def height(i):
            return heights[i] if 0 <= i < len(heights) else 0

        for i, hgt in enumerate(heights):
            for py in range(base - hgt, base):
                c = colour
                if rim is not None:
                    # open to the sky above, or beside it on one side
                    up = py == base - hgt
                    lit_side = height(i + toward) < base - py
                    far_side = height(i - toward) < base - py
                    if up or lit_side or far_side:
                        c = rim if lit_side or (up and not far_side) else dark
                set_pixel(cv, x0 + i, py, c)
        if "shade" in opts:
            # whole cells of the body, below the outline: a light shade of
            # another colour over it, a haze on the far mountains
            for i, hgt in enumerate(heights):
                for y in range((base - hgt) // 2 + 1, (base - 1) // 2 + 2):
                    c = cv.cell(x0 + i, y)
                    if c is not None and c.kind == "pixel" and \
                            cv.halves(x0 + i, y) == (colour, colour):
                        c.ch, c.fg, c.bg = LIGHT, int(opts["shade"]), colour
        # the twin: the outline where it crosses each column's middle, in
        # text rows (pixel row p begins at row p / 2): "_" where it runs
        # level along the foot of a row, "-" through its middle, "/" and
        # "\\" where it climbs or falls faster than a row in two columns
        haze = int(opts.get("shade", colour))
        for i, hgt in enumerate(heights):
            if hgt == 0:
                continue
            x, top = x0 + i, base - hgt
            slope = (height(i - 1) - height(i + 1)) / 4
            if abs(slope) > 0.5:
                ch, y = ("/" if slope < 0 else "\\"), top // 2 + 1
            elif top % 2 == 0:
                ch, y = "_", top // 2
            else:
                ch, y = "-", top // 2 + 1
            facing = abs(slope) <= 0.5 or (slope > 0) == (toward > 0)
            edge = rim if rim is not None and facing else dark
            for yy in range(y, (base - 1) // 2 + 2):
                c = cv.cell(x, yy)
                if c is None:
                    continue
                if yy == y:
                    c.asc, c.afg, c.abg = ch, edge, 0
                elif 2 * yy - 1 < base:
                    c.asc, c.afg, c.abg = ":", haze, 0
        cv.letter_boxes.append((x0, (base - max(heights, default=0)) // 2 + 1,
                                x0 + len(heights) - 1, (base - 1) // 2 + 1))

    def cmd_hbar(self, cv, pos, opts):
        """A horizontal gradient bar: x1 x2 y ramp [glyph=..] [mirror=1]."""
        x1, x2, y = int(pos[0]), int(pos[1]), int(pos[2])
        tones = tones_of(self.ramp(pos[3]))
        glyph = decode_text(opts["glyph"])[0] if "glyph" in opts else None
        n = x2 - x1 + 1
        for i in range(n):
            p = i
            span = n
            if opts.get("mirror") == "1":
                half = (n + 1) // 2
                p = i if i < half else n - 1 - i
                span = half
            if opts.get("reverse") == "1":
                p = span - 1 - p
            t = pick(tones, p, span)
            if glyph is None:
                cv.put(x1 + i, y, t.glyph, t.fg, t.bg if t.glyph != FULL else 0)
                # a light shade fading into black keeps its own colour in
                # the twin, so the twin's bar runs as far as the screen's
                cv.cells[y][x1 + i].afg = t.main if t.main else t.fg
            else:
                cv.put(x1 + i, y, glyph, t.main, int(opts.get("bg", 0)))

    def cmd_vfade(self, cv, pos, opts):
        """Vertical gradient fill: x1 y1 x2 y2 ramp (top to bottom) [asc=c]
        (the twin's character for every cell; by default the shade's own)."""
        x1, y1, x2, y2 = map(int, pos[:4])
        tones = tones_of(self.ramp(pos[4]))
        for y in range(y1, y2 + 1):
            t = pick(tones, y - y1, y2 - y1 + 1)
            for x in range(x1, x2 + 1):
                cv.put(x, y, t.glyph, t.fg, t.bg if t.glyph != FULL else 0,
                       asc=opts.get("asc"), abg=0 if "asc" in opts else None)
                cv.cells[y][x].afg = t.main

    def cmd_frame(self, cv, pos, opts):
        """A box: x1 y1 x2 y2 style fg [bg] [corner=fg] [dark=fg].  With
        dark=, the edges away from the light take that colour."""
        x1, y1, x2, y2 = map(int, pos[:4])
        style = pos[4]
        fg = int(pos[5])
        bg = int(pos[6]) if len(pos) > 6 else 0
        styles = {
            "single": (0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3),
            "double": (0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA),
            "mixed": (0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3),
        }
        tl, tr, bl, br, h, v = styles[style]
        cfg = int(opts.get("corner", fg))
        dark = int(opts.get("dark", fg))
        lx, ly = cv.light
        top_c, bot_c = (fg, dark) if ly <= 0 else (dark, fg)
        left_c, right_c = (fg, dark) if lx <= 0 else (dark, fg)
        for x in range(x1 + 1, x2):
            cv.put(x, y1, h, top_c, bg)
            cv.put(x, y2, h, bot_c, bg)
        for y in range(y1 + 1, y2):
            cv.put(x1, y, v, left_c, bg)
            cv.put(x2, y, v, right_c, bg)
        cv.put(x1, y1, tl, cfg, bg)
        cv.put(x2, y1, tr, top_c if lx <= 0 else cfg, bg)
        cv.put(x1, y2, bl, left_c if ly <= 0 else cfg, bg)
        cv.put(x2, y2, br, dark, bg)

    def cmd_panel(self, cv, pos, opts):
        """A frame of half and full blocks: x1 y1 x2 y2 ramp.  The edges that
        face the light take the ramp's first colours, the far edges its last;
        a shade-glyph shadow falls on the side away from the light."""
        x1, y1, x2, y2 = map(int, pos[:4])
        cols = self.ramp(pos[4])
        tones = tones_of(cols)
        lx, ly = cv.light
        w, h = x2 - x1 + 1, y2 - y1 + 1
        n = len(tones)
        lit, mid, far = tones[0].main, tones[n // 2].main, tones[-1].main

        def along(i, span, lit_first):
            t = pick(tones, i if lit_first else span - 1 - i, span)
            return t.main

        for i in range(w):
            top = along(i, w, lx <= 0) if ly <= 0 else far
            bot = far if ly <= 0 else along(i, w, lx <= 0)
            if ly <= 0:
                top = lit
            cv.put(x1 + i, y1, LOWER, top, 0, asc="_" if 0 < i < w - 1 else " ")
            cv.put(x1 + i, y2, UPPER, bot, 0, asc="~" if 0 < i < w - 1 else " ")
        # the lit side fades from the first colour to the middle one through
        # the shade glyphs; the top edge, a row of half blocks that cannot be
        # shaded, stays in the first colour
        near_tones = tones[:n // 2 + 1]
        for j in range(1, h - 1):
            t = pick(near_tones, j - 1, h - 2)
            nx, fx = (x1, x2) if lx <= 0 else (x2, x1)
            cv.put(nx, y1 + j, t.glyph, t.fg, t.bg if t.glyph != FULL else 0, asc=":")
            cv.cells[y1 + j][nx].afg = t.main
            cv.cells[y1 + j][nx].abg = 0
            cv.put(fx, y1 + j, FULL, far, 0, asc=":")
        cv.cells[y1][x1].asc = "."
        cv.cells[y1][x2].asc = "."
        cv.cells[y2][x1].asc = "`"
        cv.cells[y2][x2].asc = "'"
        if "shadow" in opts:
            s = int(opts["shadow"])
            sx = x2 + 1 if lx <= 0 else x1 - 1
            for y in range(y1 + 1, y2 + 1):
                cv.put(sx, y, LEFT if lx <= 0 else RIGHT, s, 0, asc=":")
            # The bottom edge fills the top half of its row, so the shadow
            # goes into the bottom half of the same row, under the edge, and
            # meets the side shadow without a gap.  That needs the edge's
            # colour as the background; a bright edge keeps the shadow on
            # the row below.
            if far < 8 and ly <= 0:
                for x in range(x1 + 1, x2 + 1) if lx <= 0 else range(x1, x2):
                    c = cv.cells[y2][x]
                    cv.put(x, y2, LOWER, s, far, asc=c.asc, afg=far, abg=0)
            else:
                for x in range(x1 + 1, x2 + 2) if lx <= 0 else range(x1 - 1, x2):
                    cv.put(x, y2 + 1, UPPER, s, 0, asc="'")

    def cmd_stars(self, cv, pos, opts):
        """Scattered dots on empty cells: x1 y1 x2 y2 count seed colours.
        They are placed after everything else, never inside or next to
        lettering and never beside text."""
        x1, y1, x2, y2, count, seed = map(int, pos[:6])
        cols = [int(c) for c in pos[6].split(",")]
        cv.stars.append((x1, y1, x2, y2, count, seed, cols))

    def cmd_art(self, cv, pos, opts, block):
        """Hand-drawn cells: x y, then glyph rows, a line '--', colour rows.
        Glyph rows use the key below; colour rows give one hex digit (fg)
        per cell, or two rows per art row when bg=1 (fg row, bg row).  With
        lettering=1 the art is lettering, which the starfields keep out of."""
        x0, y0 = int(pos[0]), int(pos[1])
        key = {"#": FULL, "^": UPPER, "_": LOWER, "[": LEFT, "]": RIGHT,
               ".": LIGHT, ":": MEDIUM, "%": DARK, " ": None, "~": BLANK}
        split = block.index("--")
        glyph_rows, colour_rows = block[:split], block[split + 1:]
        with_bg = opts.get("bg") == "1"
        for r, row in enumerate(glyph_rows):
            fgrow = colour_rows[r * 2 if with_bg else r]
            bgrow = colour_rows[r * 2 + 1] if with_bg else ""
            for c, ch in enumerate(row):
                if ch in key:
                    g = key[ch]
                    if g is None:
                        continue
                else:
                    g = ord(ch)
                fg = int(fgrow[c], 16) if c < len(fgrow) and fgrow[c] != " " else 7
                bg = int(bgrow[c], 16) if c < len(bgrow) and bgrow[c] != " " else 0
                cv.put(x0 + c, y0 + r, g, fg, bg)
        if opts.get("lettering") == "1":
            w = max((len(r.rstrip()) for r in glyph_rows), default=0)
            cv.letter_boxes.append((x0, y0, x0 + w - 1, y0 + len(glyph_rows) - 1))

    def cmd_track(self, cv, pos, opts):
        """A line of a tracks list: x y fg bg name resource.  The size and the
        playing time are read from the module file itself."""
        x, y, fg, bg = map(int, pos[:4])
        name, resource = pos[4], pos[5]
        try:
            path = module_figures.module_path(self.modules_dir, resource)
            kb, length = module_figures.figures(path)
        except (OSError, module_figures.ModuleError) as e:
            raise ComposeError(str(e))
        draw_text(cv, x, y, fg, bg, module_figures.track_line(name, kb, length))

    def cmd_hole(self, cv, pos, opts):
        """Cells of a piece that its table leaves alone, so that the screen
        beneath shows through: x1 y1 x2 y2."""
        x1, y1, x2, y2 = map(int, pos[:4])
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                cv.holes.add((x, y))

    def cmd_field(self, cv, pos, opts):
        """A rectangle the program writes into over a piece: x1 y1 x2 y2 bg.
        Once the piece is drawn every cell of it must be a blank on that
        background, or the composer refuses the piece."""
        x1, y1, x2, y2, bg = map(int, pos[:5])
        cv.fields.append((x1, y1, x2, y2, bg))

    def cmd_piece(self, cv, pos, opts):
        """Draws a piece (a source in src/ ending in .pce, the art the
        program also draws from its generated table) with its top-left
        corner at x y, so the screen and the program show the same art."""
        name, x0, y0 = pos[0], int(pos[1]), int(pos[2])
        piece, meta = self.run(os.path.join(SRC_DIR, name + ".pce"), cv.mode)
        w, h = meta["size"]
        for y in range(1, h + 1):
            for x in range(1, w + 1):
                if (x, y) in piece.holes:
                    continue
                if cv.cell(x0 + x - 1, y0 + y - 1) is None:
                    raise ComposeError("piece %s reaches past the screen at %d,%d"
                                       % (name, x0 + x - 1, y0 + y - 1))
                cv.cells[y0 + y - 1][x0 + x - 1] = piece.cells[y][x]
        cv.letter_boxes += [(a + x0 - 1, b + y0 - 1, c + x0 - 1, d + y0 - 1)
                            for (a, b, c, d) in piece.letter_boxes]

    def cmd_free(self, cv, pos, opts):
        x1, y1, x2, y2 = map(int, pos[:4])
        cv.free.append((x1, y1, x2, y2))

    def cmd_mark(self, cv, pos, opts):
        """A field mark "!" in the colour its field's text will take."""
        x, y, fg = map(int, pos[:3])
        cv.marks.append((x, y, fg))

    def run(self, source_path, mode):
        """Runs a source for one output mode ("ansi" or "ascii")."""
        cv = Canvas()
        cv.mode = mode
        meta = {"title": "", "twin": None, "table": None, "size": None,
                "out": None}
        with open(source_path, encoding="ascii") as f:
            lines = f.read().split("\n")
        i = 0
        while i < len(lines):
            line = lines[i]
            i += 1
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            words = shlex.split(line)
            only = None
            if words[0] in ("@ansi", "@ascii"):
                only = words.pop(0)[1:]
            cmd, args = words[0], words[1:]
            block = None
            if args and args[-1] == "<<":
                args = args[:-1]
                block = []
                while i < len(lines) and lines[i].rstrip() != ">>":
                    block.append(lines[i].rstrip("\n"))
                    i += 1
                i += 1
            if only is not None and only != mode:
                continue
            if cmd in ("title", "twin"):
                meta[cmd] = args[0]
                continue
            if cmd == "table":
                # a piece: the C++ table's name, its size, the file to write
                meta["table"], meta["out"] = args[0], args[3]
                meta["size"] = (int(args[1]), int(args[2]))
                continue
            fn = getattr(self, "cmd_" + cmd, None)
            if fn is None:
                raise ComposeError("%s:%d: unknown command %s" % (source_path, i, cmd))
            pos, opts = parse_opts(args)
            try:
                if block is not None:
                    fn(cv, pos, opts, block)
                else:
                    fn(cv, pos, opts)
            except (ValueError, IndexError, KeyError, ComposeError) as e:
                raise ComposeError("%s:%d: %s: %s" % (source_path, i, cmd, e))
        finish(cv, source_path)
        return cv, meta


def near_text(cv, x, y, reach, row_reach=6):
    """Whether copy lies within reach columns on the star's row, or within
    row_reach columns on the two rows above and below: a star closer than
    that reads as punctuation."""
    for dy, r in ((0, reach), (-1, row_reach), (1, row_reach),
                  (-2, row_reach), (2, row_reach)):
        for dx in range(-r, r + 1):
            c = cv.cell(x + dx, y + dy)
            if c is not None and c.kind is None and chr(c.ch).isalnum():
                return True
    return False


def scatter_stars(cv):
    """Scatters the starfields on cells that are still blank on black,
    keeping out of the lettering (and a cell around it) and away from text."""
    # the box of a piece of lettering, grown by its shadow and one cell more
    keep_out = [(x1 - 2, y1 - 2, x2 + 2, y2 + 2) for (x1, y1, x2, y2) in cv.letter_boxes]
    glyphs = [0xFA, 0xFA, 0xFA, 0xF9, 0xF9, 0x2E, 0x2B, 0x2A]
    for (x1, y1, x2, y2, count, seed, cols) in cv.stars:
        rng = random.Random(seed)
        for _ in range(count):
            x, y = rng.randint(x1, x2), rng.randint(y1, y2)
            g, colour = rng.choice(glyphs), rng.choice(cols)
            c = cv.cell(x, y)
            if c is None or c.ch != BLANK or c.bg != 0:
                continue
            if any(a <= x <= b and t <= y <= u for (a, t, b, u) in keep_out):
                continue
            if near_text(cv, x, y, 10):
                continue
            cv.put(x, y, g, colour, 0)


def finish(cv, source_path):
    """Scatters the stars, clears the free rectangles and places the field
    marks last, so that no decoration can creep into the space the program
    draws into."""
    scatter_stars(cv)
    for (x1, y1, x2, y2) in cv.free:
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                c = cv.cell(x, y)
                if c is not None and (c.ch != BLANK or c.bg != 0):
                    c.ch, c.fg, c.bg = BLANK, 7, 0
                    c.asc = c.afg = c.abg = None
                    c.kind, c.px = None, (False, False)
    for (x, y, fg) in cv.marks:
        cv.put(x, y, ord("!"), fg, 0)
    for (x1, y1, x2, y2, bg) in cv.fields:
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                c = cv.cells[y][x]
                if c.ch != BLANK or c.bg != bg or (x, y) in cv.holes:
                    raise ComposeError("%s: cell %d,%d of the field %d,%d-%d,%d is "
                                       "not a blank on colour %d"
                                       % (source_path, x, y, x1, y1, x2, y2, bg))
    # "!" is reserved for the field marks, "|" for pipe colour codes.
    mark_cells = {(m[0], m[1]) for m in cv.marks}
    for y in range(1, ROWS + 1):
        for x in range(1, LAST_COL + 1):
            c = cv.cells[y][x]
            if c.ch == ord("|"):
                raise ComposeError("%s: '|' at %d,%d" % (source_path, x, y))
            if c.ch == ord("!") and cv.marks and (x, y) not in mark_cells:
                raise ComposeError("%s: stray '!' at %d,%d" % (source_path, x, y))


# ----------------------------------------------------------------------------
# Output


def sgr(cur, fg, bg):
    """Shortest colour change from attribute cur=(fg,bg) to (fg,bg), using
    only 0, 1, 30-37 and 40-47."""
    cfg, cbg = cur
    if (cfg, cbg) == (fg, bg):
        return ""
    params = []
    if cfg >= 8 and fg < 8:
        params.append("0")
        cfg, cbg = 7, 0
    if fg >= 8 and cfg < 8:
        params.append("1")
    if fg % 8 != cfg % 8:
        params.append(str(30 + PC_TO_ANSI[fg % 8]))
    if bg != cbg:
        params.append(str(40 + PC_TO_ANSI[bg]))
    return "\x1b[" + ";".join(params) + "m" if params else ""


# ASCII density of the shade glyphs inside lettering and art: the twin keeps
# the shading as a dither of ASCII characters.
ASCII_SHADES = {FULL: "#", DARK: "%", MEDIUM: ";", LIGHT: ":"}
# Inside lettering a light dither would break the letters up: the strokes
# stay dense, the half-tones between two colours of the ramp a "%", so that
# the twin's lettering keeps some of its shading besides the colour.
ASCII_LETTER_SHADES = {FULL: "#", DARK: "#", MEDIUM: "%", LIGHT: "%"}
# A shape drawn in bands (the sun) keeps its bands, each half-tone a lighter
# character.
ASCII_ART_SHADES = {FULL: "#", DARK: "%", MEDIUM: "=", LIGHT: ":"}


def ascii_for_cell(cv, x, y):
    """ASCII character and colours for one cell of the twin."""
    c = cv.cells[y][x]
    fg = c.afg if c.afg is not None else c.fg
    bg = c.abg if c.abg is not None else c.bg
    if c.asc is not None:
        return c.asc, fg, bg
    if c.kind == "shadow":
        # the drop shadow of lettering as a light dither
        top, bot = c.px
        return (":" if top and bot else "." if bot else "'"), fg, 0
    if c.kind in ("letter", "art", "pixel"):
        top, bot = c.px
        if c.kind == "pixel":
            ht, hb = cv.halves(x, y)
            top, bot = ht != 0, hb != 0
            fg = ht if ht else hb
        if top and bot:
            if c.kind == "letter":
                return ASCII_LETTER_SHADES.get(c.ch, "#"), fg, 0
            return ASCII_ART_SHADES.get(c.ch, "#"), fg, 0
        left, right = cv.cell(x - 1, y), cv.cell(x + 1, y)

        def solid(n):
            return n is not None and n.kind in ("letter", "art") and all(n.px)

        if bot:
            if solid(right) and not solid(left):
                return "d", fg, 0
            if solid(left) and not solid(right):
                return "b", fg, 0
            return ("_" if c.kind == "pixel" else "."), fg, 0
        if top:
            if solid(right) and not solid(left):
                return "Y", fg, 0
            if solid(left) and not solid(right):
                return "P", fg, 0
            return ("~" if c.kind == "pixel" else "\""), fg, 0
        return " ", fg, 0
    ch = c.ch
    if ch == BLANK:
        return " ", fg, bg
    if ch in (UPPER, LOWER):
        # a half block outside lettering: a thin line in its colour
        return ("~" if ch == UPPER else "_"), fg, 0
    if ch in (FULL, DARK, MEDIUM, LIGHT):
        return ASCII_GLYPHS[ch], fg, 0
    if ch in ASCII_GLYPHS:
        return ASCII_GLYPHS[ch], fg, bg
    if 32 <= ch < 127:
        return chr(ch), fg, bg
    raise ComposeError("no ASCII stand-in for glyph 0x%02X at %d,%d" % (ch, x, y))


def serialise(cv, ascii_mode):
    out = ["\x1b[0m\x1b[1;1H"]
    cur = (7, 0)
    for y in range(1, ROWS + 1):
        for x in range(1, LAST_COL + 1):
            if ascii_mode:
                ch, fg, bg = ascii_for_cell(cv, x, y)
                if ch == "|":
                    raise ComposeError("'|' in the ASCII screen at %d,%d" % (x, y))
                b = ord(ch)
            else:
                c = cv.cells[y][x]
                b, fg, bg = c.ch, c.fg, c.bg
            if b == BLANK and bg == 0:
                fg = cur[0]          # a blank on black needs no colour change
            out.append(sgr(cur, fg, bg))
            cur = (fg, bg)
            out.append(chr(b))
        if y < ROWS:
            out.append("\r\n")
    out.append("\x1b[0m")
    return "".join(out).encode("latin-1")


def table_line(cv, y, width):
    """One row of a piece as the program's art writer takes it: colour
    sequences and code page 437 bytes, the first sequence setting the whole
    colour so that no row depends on the one before, and a cursor move over
    the holes."""
    out, cur, skip = [], None, 0
    for x in range(1, width + 1):
        if (x, y) in cv.holes:
            skip += 1
            continue
        if skip:
            out.append("\x1b[%dC" % skip)
            skip = 0
        c = cv.cells[y][x]
        fg, bg = c.fg, c.bg
        if cur is None:
            params = ["0"] + (["1"] if fg >= 8 else []) + \
                (["3%d" % PC_TO_ANSI[fg % 8]] if fg % 8 != 7 else []) + \
                (["4%d" % PC_TO_ANSI[bg]] if bg else [])
            out.append("\x1b[" + ";".join(params) + "m")
        else:
            if c.ch == BLANK and bg == 0:
                fg = cur[0]
            out.append(sgr(cur, fg, bg))
        cur = (fg, bg)
        out.append(chr(c.ch))
    return "".join(out).encode("latin-1")


def cxx_string(data, indent, width=100):
    """Bytes as C++ string literals, split where a hex escape would run into
    a following hex digit, and wrapped at about width columns."""
    pieces, cur, after_hex = [], "", False
    for b in data:
        ch = chr(b)
        if 32 <= b < 127 and ch not in "\\\"?":
            if after_hex and ch in "0123456789abcdefABCDEF":
                pieces.append(cur)
                cur = ""
            cur += ch
            after_hex = False
        else:
            cur += "\\x%02X" % b
            after_hex = True
        if len(cur) >= width - indent - 4:
            pieces.append(cur)
            cur, after_hex = "", False
    if cur or not pieces:
        pieces.append(cur)
    return ("\n" + " " * (indent + 4)).join('"%s"' % p for p in pieces)


def write_table(cv, meta, source_path, root):
    """The C++ table of a piece: one string per row, for the art writer."""
    w, h = meta["size"]
    rel = os.path.relpath(source_path, root)
    lines = ["// Generated by tools/screens/compose.py from %s; do not edit." % rel,
             "// Remake it with: python3 tools/screens/compose.py",
             "const char* const %s[%d] = {" % (meta["table"], h)]
    for y in range(1, h + 1):
        lines.append("    %s," % cxx_string(table_line(cv, y, w), 4))
    lines.append("};")
    return ("\n".join(lines) + "\n").encode("ascii")


def sauce(title, size, date):
    def field(s, n):
        b = s.encode("ascii")[:n]
        return b + b" " * (n - len(b))
    rec = b"SAUCE00" + field(title, 35) + field("Pallid", 20) + field("Qent", 20)
    rec += field(date, 8)
    rec += struct.pack("<IBBHHHHBB", size, 1, 1, 80, 25, 0, 0, 0, 0)
    rec += field("IBM VGA", 22)
    assert len(rec) == 128
    return rec


def load_config():
    cfg = {}
    with open(os.path.join(HERE, "config.txt"), encoding="ascii") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                k, v = line.split(None, 1)
                cfg[k] = v.strip()
    return cfg


def compose_piece(name, table_root, composer):
    """Writes a piece's C++ table under table_root (the repository)."""
    path = os.path.join(SRC_DIR, name + ".pce")
    cv, meta = composer.run(path, "ansi")
    if not meta["table"]:
        raise ComposeError("%s: no table line" % path)
    out = os.path.join(table_root, meta["out"])
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "wb") as f:
        f.write(write_table(cv, meta, path, REPO))
    return out


def compose(name, out_dir, composer, cfg):
    path = os.path.join(SRC_DIR, name + ".scr")
    cv, meta = composer.run(path, "ansi")
    data = serialise(cv, ascii_mode=False)
    written = [name]
    with open(os.path.join(out_dir, name + ".ans"), "wb") as f:
        f.write(data + b"\x1a" + sauce(meta["title"], len(data), cfg["date"]))
    if meta["twin"]:
        cv, _ = composer.run(path, "ascii")
        data = serialise(cv, ascii_mode=True)
        with open(os.path.join(out_dir, meta["twin"] + ".ans"), "wb") as f:
            f.write(data)
        written.append(meta["twin"])
    return written


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default=DEFAULT_OUT)
    ap.add_argument("--modules", default=DEFAULT_OUT,
                    help="folder of the module files the tracks list measures")
    ap.add_argument("--tables", default=REPO,
                    help="folder under which the pieces' C++ tables go (the "
                         "repository: each piece names its file)")
    ap.add_argument("screens", nargs="*")
    args = ap.parse_args(argv)
    names = args.screens or sorted(n[:-4] for n in os.listdir(SRC_DIR) if n.endswith(".scr"))
    pieces = [] if args.screens else \
        sorted(n[:-4] for n in os.listdir(SRC_DIR) if n.endswith(".pce"))
    composer = Composer(load_ramps(), args.modules)
    cfg = load_config()
    os.makedirs(args.out, exist_ok=True)
    try:
        for n in names:
            for w in compose(n, args.out, composer, cfg):
                print("wrote", os.path.join(args.out, w + ".ans"))
        for n in pieces:
            print("wrote", compose_piece(n, args.tables, composer))
    except ComposeError as e:
        print("compose: " + str(e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
