#!/usr/bin/env python3
"""Composes the magazine's screens from their editable sources.

Every screen is described by a small command file in src/ (one per screen).
The commands paint an 80x25 canvas of code page 437 cells; the canvas is then
written twice when the source asks for a twin: once as an ANSI screen with
block and shade glyphs and a SAUCE record, once as a plain-ASCII screen that
keeps the design and the colours but uses only printable ASCII.

Both outputs follow the rules the program's interpreter and screen mirror
agree on: they start with a colour reset and a cursor home, never write
column 80, end row 25 without a line break, and use only colour and cursor
sequences the interpreter knows.

Usage: compose.py [--out DIR] [screen ...]   (default: every source, into
resources/ of the repository).
"""

import argparse
import os
import random
import shlex
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SRC_DIR = os.path.join(HERE, "src")
FONT_DIR = os.path.join(HERE, "fonts")
RAMP_FILE = os.path.join(HERE, "ramps.txt")
DEFAULT_OUT = os.path.normpath(os.path.join(HERE, "..", "..", "resources"))

COLS = 80          # screen width; column 80 is never written
ROWS = 25
LAST_COL = 79      # last column a screen writes

FULL, UPPER, LOWER, LEFT, RIGHT = 0xDB, 0xDF, 0xDC, 0xDD, 0xDE
LIGHT, MEDIUM, DARK = 0xB0, 0xB1, 0xB2
BLANK = 0x20

# PC colour number (0-7) to the digit of the ANSI colour sequence.
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]

# Fixed ASCII stand-ins for code page 437 glyphs.  Half blocks are handled
# by context (see ascii_for_cell) so that letter edges read like "d$$b".
ASCII_GLYPHS = {
    FULL: "$", DARK: "%", MEDIUM: ":", LIGHT: ".",
    LEFT: ":", RIGHT: ":",
    0xC4: "-", 0xCD: "=", 0xB3: ":", 0xBA: ":",
    0xDA: ".", 0xBF: ".", 0xC0: "`", 0xD9: "'",
    0xC9: ".", 0xBB: ".", 0xC8: "`", 0xBC: "'",
    0xD5: ".", 0xB8: ".", 0xD4: "`", 0xBE: "'",
    0xD6: ".", 0xB7: ".", 0xD3: "`", 0xBD: "'",
    0xC3: ":", 0xB4: ":", 0xC2: "-", 0xC1: "-", 0xC5: "+",
    0xC6: ":", 0xB5: ":", 0xD1: "=", 0xCF: "=",
    0xF9: ".", 0xFA: ".", 0xFE: "o", 0x07: ".", 0xF8: "o",
    0xAF: ">", 0xAE: "<", 0x10: ">", 0x11: "<",
    0x1E: "^", 0x1F: "v", 0x18: "^", 0x19: "v",
    0xF4: "(", 0xF5: ")", 0xF0: "=", 0xF7: "~",
    0xFB: "v", 0x9B: "c", 0x9C: "L", 0x9D: "Y",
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


class Tone:
    """One step of a gradient: a glyph drawn in fg over bg, and the single
    colour that stands for it where only one colour fits (half blocks and
    the ASCII twin)."""

    def __init__(self, glyph, fg, bg, main):
        self.glyph, self.fg, self.bg, self.main = glyph, fg, bg, main


def tones_of(colours, shaded=True):
    """Expands a ramp into tones, putting shade-glyph mixes between two
    neighbouring colours wherever one of them can be a background (0-7)."""
    out = []
    for i, a in enumerate(colours):
        out.append(Tone(FULL, a, 0, a))
        if i + 1 == len(colours) or not shaded:
            continue
        b = colours[i + 1]
        if b < 8:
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
    return seq[min(len(seq) - 1, round(pos * (len(seq) - 1) / (span - 1)))]


# ----------------------------------------------------------------------------
# Fonts: pixel glyphs, two pixel rows per text row


def load_font(name):
    path = os.path.join(FONT_DIR, name + ".fnt")
    glyphs, height, gap = {}, None, 1
    with open(path, encoding="ascii") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        words = lines[i].split()
        i += 1
        if not words or words[0].startswith(";"):
            continue
        if words[0] == "height":
            height = int(words[1])
        elif words[0] == "gap":
            gap = int(words[1])
        elif words[0] == "glyph":
            ch = " " if words[1] == "space" else words[1]
            rows = []
            while i < len(lines) and lines[i].strip() != "end":
                rows.append(lines[i].rstrip())
                i += 1
            i += 1
            width = max(len(r) for r in rows) if rows else 0
            rows = [r.ljust(width, ".") for r in rows]
            if height is None or len(rows) != height:
                raise ComposeError("%s: glyph %r has %d rows, font height %s"
                                   % (path, ch, len(rows), height))
            glyphs[ch] = rows
    return {"height": height, "gap": gap, "glyphs": glyphs}


def text_bitmap(font, text):
    """Lays out text in a font: a list of pixel rows ("#" set, "." clear)."""
    rows = [""] * font["height"]
    for n, ch in enumerate(text):
        glyph = font["glyphs"].get(ch)
        if glyph is None:
            raise ComposeError("font has no glyph %r" % ch)
        for r in range(font["height"]):
            rows[r] += ("." * font["gap"] if n else "") + glyph[r]
    return rows


# ----------------------------------------------------------------------------
# The canvas


class Cell:
    __slots__ = ("ch", "fg", "bg", "asc", "afg", "abg", "shape", "stems")

    def __init__(self):
        self.ch, self.fg, self.bg = BLANK, 7, 0
        self.asc = None          # explicit ASCII character, if any
        self.afg = self.abg = None   # explicit ASCII colours, if any
        self.shape = None        # (top, bottom) pixel flags of lettering
        self.stems = False       # thin lettering: half cells join strokes


class Canvas:
    def __init__(self):
        self.cells = [[Cell() for _ in range(COLS + 1)] for _ in range(ROWS + 1)]
        self.free = []           # rectangles that must stay empty on black
        self.marks = []

    def cell(self, x, y):
        if not (1 <= x <= LAST_COL and 1 <= y <= ROWS):
            return None
        return self.cells[y][x]

    def put(self, x, y, ch, fg, bg, asc=None, afg=None, abg=None):
        c = self.cell(x, y)
        if c is None:
            return
        c.ch, c.fg, c.bg = ch, fg, bg
        c.asc, c.afg, c.abg, c.shape = asc, afg, abg, None

    def colour_under(self, x, y):
        """The colour a viewer sees in a cell, for blending half blocks."""
        c = self.cell(x, y)
        if c is None or c.ch in (BLANK, 0):
            return c.bg if c else 0
        if c.ch == FULL:
            return c.fg
        return c.bg


def check_colours(fg, bg):
    if not (0 <= fg <= 15 and 0 <= bg <= 7):
        raise ComposeError("colour out of range: fg %d bg %d" % (fg, bg))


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
    asc = asc_text if asc_text is not None else None
    for n, b in enumerate(codes):
        a = asc[n] if asc is not None and n < len(asc) else None
        cv.put(x + n, y, b, fg, bg, asc=a)


def draw_pixels(cv, x0, y0, bitmap, tone_at, shadow=None, pixel_colour=None,
                stems=False):
    """Paints a pixel bitmap (two pixel rows per text row) at column x0,
    text row y0.  tone_at(cell_row, cell_col) gives the Tone of a letter
    cell.  A shadow colour (0-7) adds a drop shadow one column right and one
    pixel down.  With pixel_colour(pixel_row, col) every pixel takes its own
    colour and cells are drawn with half blocks only, no shade glyphs."""
    h = len(bitmap)
    w = max(len(r) for r in bitmap)

    def px(r, c):
        return 0 <= r < h and 0 <= c < w and c < len(bitmap[r]) and bitmap[r][c] == "#"

    for cr in range((h + 1) // 2 + 1):
        for cc in range(w + 1):
            top, bot = px(2 * cr, cc), px(2 * cr + 1, cc)
            x, y = x0 + cc, y0 + cr
            cell = cv.cell(x, y)
            if cell is None:
                continue
            if shadow is not None:
                st = not top and px(2 * cr - 1, cc - 1)
                sb = not bot and px(2 * cr, cc - 1)
            else:
                st = sb = False
            if not (top or bot or st or sb):
                continue
            under = cv.colour_under(x, y)
            tone = tone_at(cr, cc) if (top or bot) else None
            tcol = tone.main if tone else None
            ptop = pbot = tcol
            if pixel_colour is not None:
                ptop, pbot = pixel_colour(2 * cr, cc), pixel_colour(2 * cr + 1, cc)
                tcol = ptop if top else pbot
            ctop = ptop if top else (shadow if st else under)
            cbot = pbot if bot else (shadow if sb else under)
            if top and bot and pixel_colour is not None:
                put_halves(cell, ctop, cbot)
            elif top and bot:
                cell.ch, cell.fg, cell.bg = tone.glyph, tone.fg, tone.bg
                if tone.glyph == FULL:
                    cell.bg = 0
            else:
                put_halves(cell, ctop, cbot)
            cell.asc = cell.afg = cell.abg = None
            cell.stems = stems
            if top or bot:
                cell.shape = (top, bot)
                cell.afg = tcol
            elif st or sb:
                cell.shape = ("s", st, sb)
                cell.afg = shadow


def set_pixel(cv, x, py, colour):
    """Sets one pixel: column x, pixel row py (two per text row)."""
    c = cv.cell(x, py // 2 + 1)
    if c is None:
        return
    if c.ch == UPPER:
        top, bot = c.fg, c.bg
    elif c.ch == LOWER:
        top, bot = c.bg, c.fg
    elif c.ch == FULL:
        top = bot = c.fg
    else:
        top = bot = c.bg
    if py % 2 == 0:
        top = colour
    else:
        bot = colour
    put_halves(c, top, bot)
    c.asc = c.afg = c.abg = None
    c.shape = None
    if c.ch != BLANK:
        c.afg = colour


def put_halves(cell, ctop, cbot):
    """One cell showing colour ctop over colour cbot."""
    if ctop == cbot:
        cell.ch, cell.fg, cell.bg = (FULL, ctop, 0) if ctop else (BLANK, 7, 0)
        return
    if cbot < 8:
        cell.ch, cell.fg, cell.bg = UPPER, ctop, cbot
    elif ctop < 8:
        cell.ch, cell.fg, cell.bg = LOWER, cbot, ctop
    else:
        # Two bright colours cannot share a cell: the lower one goes dark.
        cell.ch, cell.fg, cell.bg = UPPER, ctop, cbot - 8


class Composer:
    def __init__(self, ramps):
        self.ramps = ramps
        self.fonts = {}

    def font(self, name):
        if name not in self.fonts:
            self.fonts[name] = load_font(name)
        return self.fonts[name]

    def ramp(self, name):
        if name in self.ramps:
            return self.ramps[name]
        return [int(c) for c in name.split(",")]

    # Each cmd_* takes the canvas, positional words and options.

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
        cols = self.ramp(pos[2])
        codes = decode_text(pos[3])
        bg = int(opts.get("bg", 0))
        for n, b in enumerate(codes):
            cv.put(x + n, y, b, pick(cols, n, len(codes)), bg)

    def cmd_word(self, cv, pos, opts):
        """Lettering: font x y text ramp [shadow=c] [dir=v|h] [flat=1]."""
        font = self.font(pos[0])
        x, y = int(pos[1]), int(pos[2])
        text = pos[3]
        cols = self.ramp(pos[4])
        tones = tones_of(cols, shaded=opts.get("flat") != "1")
        bitmap = text_bitmap(font, text)
        nrows = (len(bitmap) + 1) // 2
        width = len(bitmap[0])
        direction = opts.get("dir", "v")
        if direction == "v":
            def tone_at(r, c):
                return pick(tones, r, nrows)
        elif direction == "h":
            def tone_at(r, c):
                return pick(tones, c, width)
        else:  # diagonal
            def tone_at(r, c):
                return pick(tones, r * 3 + c // 2, nrows * 3 + width // 2)
        shadow = int(opts["shadow"]) if "shadow" in opts else None
        if "x2" in opts:  # centre between x and x2
            x = x + (int(opts["x2"]) - x + 1 - width) // 2
        pixel_colour = None
        if direction == "px":  # one colour per pixel row, from the ramp
            top = int(opts.get("top", 0))
            span = int(opts.get("span", len(bitmap))) - top
            def pixel_colour(pr, pc):
                return pick(cols, max(0, pr - top), span)
        draw_pixels(cv, x, y, bitmap, tone_at, shadow, pixel_colour,
                    stems=opts.get("stems") == "1")

    def cmd_pixels(self, cv, pos, opts, block):
        """Free pixel art: x y ramp, then rows of '#' and '.'."""
        x, y = int(pos[0]), int(pos[1])
        tones = tones_of(self.ramp(pos[2]), shaded=opts.get("flat") != "1")
        rows = [r.replace(" ", ".") for r in block]
        nrows = (len(rows) + 1) // 2
        shadow = int(opts["shadow"]) if "shadow" in opts else None
        draw_pixels(cv, x, y, rows, lambda r, c: pick(tones, r, nrows), shadow)

    def cmd_disc(self, cv, pos, opts):
        """A sun: x y radius ramp [gaps=n] [below=n]: a disc in pixel units (two per
        text row) centred on column x, pixel row y, coloured top to bottom,
        its lower half cut by widening stripes."""
        cx, cy, r = int(pos[0]), int(pos[1]), int(pos[2])
        cols = self.ramp(pos[3])
        gaps = int(opts.get("gaps", 4))
        cut = set()
        row, step = cy - r // 2, 4
        for g in range(gaps):
            cut.update(range(row, row + 1 + g // 2))
            row += step
            step = max(2, step - 1)
        below = int(opts.get("below", r))   # pixel rows drawn under the centre
        for py in range(cy - r, cy + below + 1):
            if py in cut:
                continue
            half = (r * r - (py - cy) ** 2) ** 0.5 * float(opts.get("wide", 1.0))
            colour = pick(cols, py - (cy - r), 2 * r + 1)
            for px in range(int(cx - half + 0.5), int(cx + half + 0.5) + 1):
                set_pixel(cv, px, py, colour)

    def cmd_floor(self, cv, pos, opts):
        """A perspective grid: x1 x2 horizon_px bottom_px vanish_x fg:
        horizontal lines closing up towards the horizon and rays from the
        vanishing point."""
        x1, x2, top, bottom, vx, fg = map(int, pos[:6])
        rays = int(opts.get("rays", 9))
        spread = float(opts.get("spread", 3.0))
        py, gap = bottom - 1, 4.0
        while py > top:
            for x in range(x1, x2 + 1):
                set_pixel(cv, x, int(py), fg)
            py -= gap
            gap = max(1.0, gap * 0.62)
        for k in range(-rays, rays + 1) if rays >= 0 else ():
            # each ray runs from the vanishing point to the bottom edge
            end = vx + k * spread * (bottom - top)
            for py in range(top, bottom + 1):
                f = (py - top) / max(1, bottom - top)
                x = int(round(vx + (end - vx) * f))
                if x1 <= x <= x2:
                    set_pixel(cv, x, py, fg)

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
            t = pick(tones, p, span)
            if glyph is None:
                cv.put(x1 + i, y, t.glyph, t.fg, t.bg if t.glyph != FULL else 0)
                cv.cells[y][x1 + i].afg = t.main
            else:
                cv.put(x1 + i, y, glyph, t.main, int(opts.get("bg", 0)))

    def cmd_vfade(self, cv, pos, opts):
        """Vertical gradient fill: x1 y1 x2 y2 ramp (top to bottom)."""
        x1, y1, x2, y2 = map(int, pos[:4])
        tones = tones_of(self.ramp(pos[4]))
        for y in range(y1, y2 + 1):
            t = pick(tones, y - y1, y2 - y1 + 1)
            for x in range(x1, x2 + 1):
                cv.put(x, y, t.glyph, t.fg, t.bg if t.glyph != FULL else 0)
                cv.cells[y][x].afg = t.main

    def cmd_frame(self, cv, pos, opts):
        """A box: x1 y1 x2 y2 style fg [bg] [corner=fg] [title=..]."""
        x1, y1, x2, y2 = map(int, pos[:4])
        style = pos[4]
        fg = int(pos[5])
        bg = int(pos[6]) if len(pos) > 6 else 0
        styles = {
            "single": (0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3),
            "double": (0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA),
            "mixed": (0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3),
            "block": (0xDC, 0xDC, 0xDF, 0xDF, None, 0xDB),
        }
        tl, tr, bl, br, h, v = styles[style]
        cfg = int(opts.get("corner", fg))
        if style == "block":
            for x in range(x1, x2 + 1):
                cv.put(x, y1, LOWER, fg, bg)
                cv.put(x, y2, UPPER, fg, bg)
            for y in range(y1 + 1, y2):
                cv.put(x1, y, FULL, fg, 0)
                cv.put(x2, y, FULL, fg, 0)
            return
        for x in range(x1 + 1, x2):
            cv.put(x, y1, h, fg, bg)
            cv.put(x, y2, h, fg, bg)
        for y in range(y1 + 1, y2):
            cv.put(x1, y, v, fg, bg)
            cv.put(x2, y, v, fg, bg)
        cv.put(x1, y1, tl, cfg, bg)
        cv.put(x2, y1, tr, cfg, bg)
        cv.put(x1, y2, bl, cfg, bg)
        cv.put(x2, y2, br, cfg, bg)

    def cmd_panel(self, cv, pos, opts):
        """A frame of half and full blocks: x1 y1 x2 y2 ramp.  The ramp runs
        from the middle of the top edge outwards and down the sides."""
        x1, y1, x2, y2 = map(int, pos[:4])
        cols = self.ramp(pos[4])
        w, h = x2 - x1 + 1, y2 - y1 + 1
        half = (w + 1) // 2
        for i in range(w):
            d = i if i < half else w - 1 - i
            top = pick(cols, half - 1 - d, half + h)
            bot = pick(cols, half - 1 - d + h, half + h) if opts.get("even") != "1" else top
            cv.put(x1 + i, y1, LOWER, top, 0, asc="_" if 0 < i < w - 1 else " ")
            cv.put(x1 + i, y2, UPPER, bot, 0, asc="~" if 0 < i < w - 1 else " ")
        for j in range(1, h - 1):
            c = pick(cols, half + j, half + h)
            cv.put(x1, y1 + j, FULL, c, 0, asc=":")
            cv.put(x2, y1 + j, FULL, c, 0, asc=":")
        cv.cells[y1][x1].asc = "."
        cv.cells[y1][x2].asc = "."
        cv.cells[y2][x1].asc = "`"
        cv.cells[y2][x2].asc = "'"

    def cmd_stars(self, cv, pos, opts):
        """Scattered dots on empty cells: x1 y1 x2 y2 count seed colours."""
        x1, y1, x2, y2, count, seed = map(int, pos[:6])
        cols = self.ramp(pos[6])
        rng = random.Random(seed)
        glyphs = [0xFA, 0xFA, 0xFA, 0xF9, 0x2E, 0xF9, 0x2B]
        for _ in range(count):
            x, y = rng.randint(x1, x2), rng.randint(y1, y2)
            c = cv.cell(x, y)
            if c is None or c.ch != BLANK or c.bg != 0:
                continue
            g = rng.choice(glyphs)
            cv.put(x, y, g, rng.choice(cols), 0)

    def cmd_shadebox(self, cv, pos, opts):
        """A filled panel with a shaded rim: x1 y1 x2 y2 fg bg."""
        x1, y1, x2, y2, fg, bg = map(int, pos[:6])
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                edge = min(x - x1, x2 - x, y - y1, y2 - y)
                g = [LIGHT, MEDIUM][min(edge, 1)] if edge < 2 else BLANK
                cv.put(x, y, g, fg, bg, asc=" " if g == BLANK else None)

    def cmd_art(self, cv, pos, opts, block):
        """Hand-drawn cells: x y, then glyph rows, a line '--', colour rows.
        Glyph rows use the key below; colour rows give one hex digit (fg)
        per cell, or two rows per art row when bg=1 (fg row, bg row)."""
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
        meta = {"title": "", "twin": None}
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
            fn = getattr(self, "cmd_" + cmd, None)
            if fn is None:
                raise ComposeError("%s:%d: unknown command %s" % (source_path, i, cmd))
            pos, opts = parse_opts(args)
            try:
                if block is not None:
                    fn(cv, pos, opts, block)
                else:
                    fn(cv, pos, opts)
            except (ValueError, IndexError, KeyError) as e:
                raise ComposeError("%s:%d: %s: %s" % (source_path, i, cmd, e))
        finish(cv, source_path)
        return cv, meta


def finish(cv, source_path):
    """Clears the free rectangles and places the field marks last, so that no
    decoration can creep into the space the program draws into."""
    for (x1, y1, x2, y2) in cv.free:
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                c = cv.cell(x, y)
                if c is not None and (c.ch != BLANK or c.bg != 0):
                    c.ch, c.fg, c.bg = BLANK, 7, 0
                    c.asc = c.afg = c.abg = None
                    c.shape = None
    for (x, y, fg) in cv.marks:
        cv.put(x, y, ord("!"), fg, 0)
    # "!" is reserved for the field marks, "|" for pipe colour codes.
    for y in range(1, ROWS + 1):
        for x in range(1, LAST_COL + 1):
            c = cv.cells[y][x]
            if c.ch == ord("|"):
                raise ComposeError("%s: '|' at %d,%d" % (source_path, x, y))
            if c.ch == ord("!") and (x, y) not in [(m[0], m[1]) for m in cv.marks] \
                    and cv.marks:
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


def ascii_for_cell(cv, x, y):
    """ASCII character and colours for one cell of the twin."""
    c = cv.cells[y][x]
    fg = c.afg if c.afg is not None else c.fg
    bg = c.abg if c.abg is not None else c.bg
    if c.asc is not None:
        return c.asc, fg, bg
    if c.shape is not None and c.shape[0] == "s":
        # the drop shadow of lettering is left out: in plain characters it
        # only blurs the letters
        return " ", fg, 0
    if c.shape is not None:
        top, bot = c.shape
        left = cv.cell(x - 1, y)
        right = cv.cell(x + 1, y)

        def solid(n):
            return n is not None and n.shape is not None and n.shape[0] is True \
                and n.shape[1] is True

        above, below = cv.cell(x, y - 1), cv.cell(x, y + 1)

        def lettered(n):
            return n is not None and n.shape is not None and n.shape[0] != "s" \
                and any(n.shape)

        if top and bot:
            return "$", fg, 0
        # a half cell that carries on a stroke from the cell next to it
        # vertically reads better as part of the stroke
        if c.stems and bot and lettered(below) and below.shape[0]:
            return "$", fg, 0
        if c.stems and top and lettered(above) and above.shape[1]:
            return "$", fg, 0
        if bot:
            if solid(right) and not solid(left):
                return "d", fg, 0
            if solid(left) and not solid(right):
                return "b", fg, 0
            return "o" if (solid(left) and solid(right)) else ".", fg, 0
        if solid(right) and not solid(left):
            return "Y", fg, 0
        if solid(left) and not solid(right):
            return "P", fg, 0
        return "\"", fg, 0
    ch = c.ch
    if ch == BLANK:
        return " ", fg, bg
    if ch in (UPPER, LOWER):
        # a half block outside lettering: a thin line in its colour
        return ("~" if ch == UPPER else "_"), fg, 0
    if ch in ASCII_GLYPHS:
        g = ASCII_GLYPHS[ch]
        if ch in (FULL, DARK, MEDIUM, LIGHT):
            bg = 0
        return g, fg, bg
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
    ap.add_argument("screens", nargs="*")
    args = ap.parse_args(argv)
    names = args.screens or sorted(n[:-4] for n in os.listdir(SRC_DIR) if n.endswith(".scr"))
    composer = Composer(load_ramps())
    cfg = load_config()
    os.makedirs(args.out, exist_ok=True)
    try:
        for n in names:
            for w in compose(n, args.out, composer, cfg):
                print("wrote", os.path.join(args.out, w + ".ans"))
    except ComposeError as e:
        print("compose: " + str(e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
