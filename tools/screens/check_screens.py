#!/usr/bin/env python3
"""Checks the magazine's screens against the rules the program relies on.

Each screen is drawn on an emulated 80x25 grid by the same small subset of
ANSI the magazine's interpreter understands (colours, cursor moves, save and
restore, pipe colour codes), and the file and the grid are checked:

- byte set: ANSI screens printable ASCII, code page 437 glyphs, CR, LF and ESC,
  then byte 26 and a SAUCE record; ASCII screens printable ASCII, CR, LF and
  ESC only, with no SAUCE;
- SAUCE: title, author "Pallid", group "Qent", a valid date, 80x25, the size;
- the screen begins with ESC[0m ESC[1;1H, never writes column 80, never feeds
  a line on row 25 (which would scroll), does not end with a line break,
  uses only known sequences and never sets blink;
- a "|" only as a pipe colour code |00-|23;
- the free rectangles of each screen hold blanks on black, and the article
  header screens carry exactly five "!" marks in their places;
- no text crosses the edge of a line-drawn frame;
- lettering (a solid piece of block and shade glyphs) keeps two blank
  columns from copy on its row and does not touch copy above or below, and
  no star of a starfield falls inside it;
- on the help screen every key label stands as whole words at the key
  column of its box, and every key of the magazine has one;
- the figures of the tracks list agree with the module files, by the one
  rounding rule of module_figures, and so do those of the program's tracks
  menu (the track lines in shell/music_player.cpp).

Usage: check_screens.py RESOURCE_DIR   (exit status 0 when every screen passes)
"""

import os
import re
import struct
import sys

import module_figures

COLS, ROWS = 80, 25
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]

ANSI_SCREENS = ["about", "ansi", "article", "articles", "article_hdr", "edit",
                "help", "logo", "menu", "tracks", "tutors"]
ASCII_SCREENS = ["about_asc", "ansi_asc", "articles_asc", "article_hdr_asc",
                 "edit_asc", "logo_asc", "menu_asc", "tutors_asc"]

# Rectangles (x1, y1, x2, y2), inclusive and 1-based, that the program draws
# into and that must therefore be blank cells on black.
FREE = {
    "logo": [(3, 24, 22, 24)],
    "menu": [(53, 10, 69, 16)],
    "tutors": [(18, 14, 61, 20), (40, 21, 41, 21)],
    "articles": [(18, 14, 61, 20), (37, 21, 38, 21)],
    "article_hdr": [(1, 7, 79, 22), (37, 23, 71, 23)],
    "about": [(1, 5, 79, 22), (37, 23, 71, 23)],
    "edit": [(1, 5, 79, 22), (37, 23, 71, 23)],
}

# Words the help screen must show, one group per key it explains.
HELP_WORDS = ["X", "T", "M", "P", "H", "A", "+", "-", "Up", "Down", "PgUp",
              "PgDn", "Left", "Right", "Home", "End", "Enter", "N", "Ctrl-S",
              "F1", "Esc", "*", "/", "20"]
# The keys among them: each must be a key label at the key column of a box,
# and a key label holds nothing else (but the "or" of "T or M").
HELP_KEYS = [w for w in HELP_WORDS if w != "20"]
LABEL_JOINS = ["or"]

# The tracks list: a line per module, in the order of the resources.
TRACK_LINE = re.compile(r"([a-z][a-z ]*?) +- +(\d+)kb +- +(\d+:\d\d)")
TRACK_MODULES = ["music1", "music2", "music3", "music4", "music5"]

# Line-drawing glyphs of frames.
TOP_LEFT, TOP_RIGHT = {0xDA, 0xC9, 0xD5, 0xD6}, {0xBF, 0xBB, 0xB8, 0xB7}
BOTTOM_LEFT, BOTTOM_RIGHT = {0xC0, 0xC8, 0xD4, 0xD3}, {0xD9, 0xBC, 0xBE, 0xBD}
HORIZONTAL = {0xC4, 0xCD, 0xC2, 0xC1, 0xD1, 0xCF, 0xD2, 0xD0, 0xC5}
VERTICAL = {0xB3, 0xBA, 0xC3, 0xB4, 0xC6, 0xB5, 0xC7, 0xB6, 0xC5}
CAPTION_OPEN, CAPTION_CLOSE = {0xB4, 0xB5, 0xB6}, {0xC3, 0xC6, 0xC7}

# Block and shade glyphs, the stuff of lettering; the glyphs of starfields.
BLOCKS = {0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 0xB0, 0xB1, 0xB2}
STARS = {0xFA, 0xF9, 0x07, 0x2E, 0x2B, 0x2A}

HEADER_CORNERS = [(1, 7), (79, 22)]
HEADER_LABELS = {2: "article", 3: "author", 4: "category"}


def base_name(name):
    return name[:-4] if name.endswith("_asc") else name


class Grid:
    """The interpreter subset on an 80x25 grid of (char, attribute)."""

    def __init__(self):
        self.cells = [[(32, 7) for _ in range(COLS + 1)] for _ in range(ROWS + 1)]
        self.col, self.row = 1, 1
        self.saved = (1, 1)
        self.attr = 7
        self.prev = 0
        self.errors = []

    def error(self, msg):
        if len(self.errors) < 20:
            self.errors.append(msg)

    def write(self, b):
        if self.col >= COLS:
            self.error("column 80 written on row %d" % self.row)
            return
        if self.attr & 0x80:
            self.error("blink attribute at %d,%d" % (self.col, self.row))
        self.cells[self.row][self.col] = (b, self.attr)
        self.col += 1

    def line_feed(self):
        if self.row >= ROWS:
            self.error("line feed on row 25 scrolls the screen")
            return
        self.row += 1

    def sgr(self, params):
        nums = [int(p) if p else 0 for p in params.split(";")] if params else [0]
        for n in nums:
            a = self.attr
            if n == 0:
                a = 7
            elif n == 1:
                a |= 8
            elif n == 7:
                a &= 247
                a = ((a >> 4) & 7) | ((a & 7) << 4) | (a & 128)
            elif 30 <= n <= 37:
                a = (a & 248) | ANSI_TO_PC[n - 30]
            elif 40 <= n <= 47:
                a = (a & 15) | (ANSI_TO_PC[n - 40] << 4)
            else:
                self.error("colour %d is not one the interpreter knows%s"
                           % (n, " (blink)" if n == 5 else ""))
                continue
            self.attr = a

    def sequence(self, params, final):
        if "?" in params:
            self.error("private sequence ESC[%s%s" % (params, final))
            return
        nums = [int(p) if p else 0 for p in params.split(";")] if params else []
        n = (nums[0] if nums else 0) or 1
        if final == "m":
            self.sgr(params)
        elif final == "A":
            self.row = max(1, self.row - n)
        elif final == "B":
            self.row = min(ROWS, self.row + n)
        elif final == "C":
            self.col = min(COLS, self.col + n)
        elif final == "D":
            self.col = max(1, self.col - n)
        elif final == "E":
            self.row, self.col = min(ROWS, self.row + n), 1
        elif final == "G":
            self.col = 1
        elif final in "Hf":
            r = (nums[0] if len(nums) > 0 else 0) or 1
            c = (nums[1] if len(nums) > 1 else 0) or 1
            self.row, self.col = min(r, ROWS), min(c, COLS)
        elif final == "s":
            self.saved = (self.col, self.row)
        elif final == "u":
            self.col, self.row = self.saved
        else:
            self.error("sequence ESC[%s%s is not one the screens may use" % (params, final))

    def pipe(self, code):
        # |00-|07 dark foreground, bright and blink off; |08-|15 bright
        # foreground; |16-|23 background, blink off.
        if code < 8:
            self.attr = (self.attr & 0x70) | code
        elif code < 16:
            self.attr = (self.attr & 0xF0) | code
        else:
            self.attr = (self.attr & 0x0F) | ((code - 16) << 4)

    def draw(self, data):
        i, n = 0, len(data)
        while i < n:
            b = data[i]
            if b == 0x7C:  # "|": pipe colour code
                code = data[i + 1:i + 3]
                if len(code) == 2 and code.isdigit() and int(code) <= 23:
                    self.pipe(int(code))
                    i += 3
                    continue
                self.error("'|' that is not a colour code at %d,%d" % (self.col, self.row))
                self.write(b)
            elif b == 27:
                if i + 1 >= n or data[i + 1] != 0x5B:
                    self.error("ESC not followed by '[' at byte %d" % i)
                    i += 1
                    continue
                j = i + 2
                while j < n and (48 <= data[j] <= 57 or data[j] in (0x3B, 0x3F)):
                    j += 1
                if j >= n:
                    self.error("unfinished sequence at the end")
                    break
                self.sequence(data[i + 2:j].decode("ascii"), chr(data[j]))
                b = data[j]
                i = j
            elif b == 13:
                self.col = 1
            elif b == 10:
                if self.prev != 13:
                    self.col = 1
                self.line_feed()
            else:
                self.write(b)
            self.prev = b
            i += 1

    def text(self, row, x1=1, x2=COLS - 1):
        return "".join(chr(self.cells[row][x][0]) for x in range(x1, x2 + 1))

    def ch(self, x, y):
        if 1 <= x < COLS and 1 <= y <= ROWS:
            return self.cells[y][x][0]
        return 32

    def attr_at(self, x, y):
        return self.cells[y][x][1]


def is_copy(ch):
    return chr(ch).isalnum() and ch < 128


# ----------------------------------------------------------------------------
# Frames


def find_frames(grid):
    """Line-drawn boxes: a top-left corner, the first top-right corner to its
    right on the same row, the first bottom-left corner below it in the same
    column, and a bottom-right corner where those two meet."""
    frames = []
    for y in range(1, ROWS + 1):
        for x in range(1, COLS):
            if grid.ch(x, y) not in TOP_LEFT:
                continue
            x2 = next((c for c in range(x + 1, COLS) if grid.ch(c, y) in TOP_RIGHT), None)
            y2 = next((r for r in range(y + 1, ROWS + 1) if grid.ch(x, r) in BOTTOM_LEFT), None)
            if x2 and y2 and grid.ch(x2, y2) in BOTTOM_RIGHT:
                frames.append((x, y, x2, y2))
    return frames


def check_frames(grid):
    """Every cell of a frame's edges is a line glyph, or a caption written
    between the two tee glyphs of the top or bottom edge."""
    errs = []
    for (x1, y1, x2, y2) in find_frames(grid):
        bad = []
        for y in range(y1 + 1, y2):
            for x in (x1, x2):
                if grid.ch(x, y) not in VERTICAL:
                    bad.append((x, y))
        for y in (y1, y2):
            in_caption = False
            for x in range(x1 + 1, x2):
                c = grid.ch(x, y)
                if in_caption:
                    in_caption = c not in CAPTION_CLOSE
                elif c in CAPTION_OPEN:
                    in_caption = True
                elif c not in HORIZONTAL:
                    bad.append((x, y))
        for (x, y) in bad[:3]:
            errs.append("text crosses the edge of the frame %d,%d-%d,%d at %d,%d"
                        % (x1, y1, x2, y2, x, y))
    return errs


# ----------------------------------------------------------------------------
# Lettering


def lettering_cells(grid):
    """The cells of lettering: pieces of block and shade glyphs (touching,
    diagonals included) at least three rows tall and three columns wide that
    cover at least 40% of their bounding box.  Bars, frames and panels are
    too thin or too hollow to count."""
    seen, cells = set(), set()
    for y in range(1, ROWS + 1):
        for x in range(1, COLS):
            if (x, y) in seen or grid.ch(x, y) not in BLOCKS:
                continue
            piece, stack = [], [(x, y)]
            seen.add((x, y))
            while stack:
                cx, cy = stack.pop()
                piece.append((cx, cy))
                for dx in (-1, 0, 1):
                    for dy in (-1, 0, 1):
                        n = (cx + dx, cy + dy)
                        if n not in seen and grid.ch(*n) in BLOCKS:
                            seen.add(n)
                            stack.append(n)
            xs = [p[0] for p in piece]
            ys = [p[1] for p in piece]
            w, h = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
            if w >= 3 and h >= 3 and len(piece) >= 0.4 * w * h:
                cells.update(piece)
    return cells


def check_lettering(grid, letters):
    """Copy keeps two blank columns from lettering on its row and does not
    touch it from the row above or below."""
    errs = []
    for y in range(1, ROWS + 1):
        for x in range(1, COLS):
            if (x, y) in letters or not is_copy(grid.ch(x, y)):
                continue
            near = [(x + dx, y) for dx in (-2, -1, 1, 2)] + \
                   [(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 1)]
            hit = next((n for n in near if n in letters), None)
            if hit:
                errs.append("copy at %d,%d touches the lettering at %d,%d" % (x, y, hit[0], hit[1]))
                if len(errs) >= 3:
                    return errs
    return errs


def check_stars(grid, letters):
    """A star of a starfield (a dot with no copy beside it) never touches the
    lettering and never sits between its strokes: lettering within four
    columns on both sides of it, or within two rows above and below."""
    errs = []
    for y in range(1, ROWS + 1):
        for x in range(1, COLS):
            if grid.ch(x, y) not in STARS or (x, y) in letters:
                continue
            if any(is_copy(grid.ch(x + dx, y)) for dx in (-3, -2, -1, 1, 2, 3)):
                continue
            touching = any((x + dx, y + dy) in letters
                           for dx in (-1, 0, 1) for dy in (-1, 0, 1))
            between = (any((x - d, y) in letters for d in range(1, 5)) and
                       any((x + d, y) in letters for d in range(1, 5))) or \
                      (any((x, y - d) in letters for d in range(1, 3)) and
                       any((x, y + d) in letters for d in range(1, 3)))
            if touching or between:
                errs.append("star at %d,%d %s the lettering"
                            % (x, y, "touches" if touching else "sits inside"))
    return errs[:3]


# ----------------------------------------------------------------------------
# Help keys and tracks figures


def check_help_keys(grid):
    """In every box of the help screen the key labels start at the key
    column (two columns in from the left edge) in the colour of the box's
    first label; a label is whole words of keys, with a blank after it."""
    errs, labels = [], set()
    for (x1, y1, x2, y2) in find_frames(grid):
        kx = x1 + 2
        key_attr = grid.attr_at(kx, y1 + 1)
        for y in range(y1 + 1, y2):
            if grid.ch(kx, y) == 32 or grid.attr_at(kx, y) != key_attr:
                continue
            x = kx
            while x < x2 and grid.attr_at(x, y) == key_attr and not (
                    grid.ch(x, y) == 32 and grid.ch(x + 1, y) == 32):
                x += 1
            label = grid.text(y, kx, x - 1).strip()
            after = grid.ch(x, y)
            if grid.ch(kx - 1, y) != 32 or (after != 32 and x != x2):
                errs.append("key label %r at %d,%d is not a whole word (%r follows)"
                            % (label, kx, y, chr(after)))
                continue
            for word in label.split():
                if word not in HELP_KEYS and word not in LABEL_JOINS:
                    errs.append("key label %r at %d,%d names no key" % (word, kx, y))
                labels.add(word)
    missing = [k for k in HELP_KEYS if k not in labels]
    if missing:
        errs.append("help screen has no key label for %s" % missing)
    return errs


def check_track_figures(grid, modules):
    """Every line of the tracks list gives its module's size and length."""
    errs, found = [], []
    for y in range(1, ROWS + 1):
        m = TRACK_LINE.search(grid.text(y))
        if m:
            found.append((y, m))
    if len(found) != len(TRACK_MODULES):
        return ["the tracks list has %d track lines, not %d" % (len(found), len(TRACK_MODULES))]
    for (y, m), resource in zip(found, TRACK_MODULES):
        try:
            kb, length = module_figures.figures(module_figures.module_path(modules, resource))
        except (OSError, module_figures.ModuleError) as e:
            errs.append("cannot measure %s: %s" % (resource, e))
            continue
        shown = (int(m.group(2)), m.group(3))
        if shown != (kb, length):
            errs.append("row %d shows %dkb %s for %s, the file is %dkb %s"
                        % (y, shown[0], shown[1], resource, kb, length))
    return errs


# The track lines of the program's tracks menu: {"line", "resource"}.
MENU_SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                            "..", "..", "shell", "music_player.cpp"))
MENU_ENTRY = re.compile(r'\{"([^"]*)",\s*"(music\d+)"\}')


def check_menu_figures(source, modules):
    """Every track line of the tracks menu in the program's source gives its
    module's size and length, each module once, in the order of the
    resources."""
    entries = MENU_ENTRY.findall(source)
    if [r for (_, r) in entries] != TRACK_MODULES:
        return ["the tracks menu lists %s, not %s" % ([r for (_, r) in entries], TRACK_MODULES)]
    errs = []
    for line, resource in entries:
        m = TRACK_LINE.search(line)
        if not m:
            errs.append("the tracks menu line %r gives no size and length" % line)
            continue
        try:
            kb, length = module_figures.figures(module_figures.module_path(modules, resource))
        except (OSError, module_figures.ModuleError) as e:
            errs.append("cannot measure %s: %s" % (resource, e))
            continue
        if (int(m.group(2)), m.group(3)) != (kb, length):
            errs.append("the tracks menu shows %skb %s for %s, the file is %dkb %s"
                        % (m.group(2), m.group(3), resource, kb, length))
    return errs


def check_sauce(rec, data_len):
    errs = []
    if len(rec) != 128 or not rec.startswith(b"SAUCE00"):
        return ["no SAUCE record of 128 bytes after byte 26"]
    title = rec[7:42].rstrip(b" \0")
    author = rec[42:62].rstrip(b" \0")
    group = rec[62:82].rstrip(b" \0")
    date = rec[82:90]
    size, dtype, ftype, w, h = struct.unpack("<IBBHH", rec[90:100])
    if not title:
        errs.append("SAUCE title is empty")
    if author != b"Pallid":
        errs.append("SAUCE author is %r" % author)
    if group != b"Qent":
        errs.append("SAUCE group is %r" % group)
    ok_date = date.isdigit() and 1 <= int(date[4:6]) <= 12 and 1 <= int(date[6:8]) <= 31
    if not ok_date:
        errs.append("SAUCE date %r is not CCYYMMDD" % date)
    if (dtype, ftype) != (1, 1):
        errs.append("SAUCE data/file type %d/%d, not character/ANSi" % (dtype, ftype))
    if (w, h) != (80, 25):
        errs.append("SAUCE size %dx%d, not 80x25" % (w, h))
    if size != data_len:
        errs.append("SAUCE file size %d, the screen has %d bytes" % (size, data_len))
    return errs


def drawn(raw):
    """The grid an ANSI or ASCII screen draws."""
    grid = Grid()
    grid.draw(raw.split(b"\x1a", 1)[0])
    return grid


def check_screen(name, raw, original=None, modules=None):
    """All rule violations of one screen, as a list of messages.  A twin is
    checked against the lettering of its original (the ANSI screen's bytes),
    since its ASCII letters cannot be told from copy; the tracks figures are
    checked when the folder of the module files is given."""
    errs = []
    is_ascii = name.endswith("_asc")
    if is_ascii:
        data = raw
        if b"\x1a" in raw or b"SAUCE00" in raw:
            errs.append("ASCII screen carries byte 26 or a SAUCE record")
            data = raw.split(b"\x1a", 1)[0]
        bad = sorted({b for b in data if b > 127})
        if bad:
            errs.append("bytes above 127 in an ASCII screen: %s" % bad[:8])
    else:
        if raw.count(b"\x1a") < 1:
            return ["no byte 26 before a SAUCE record"]
        cut = raw.index(b"\x1a")
        data = raw[:cut]
        errs += check_sauce(raw[cut + 1:], len(data))
    ctrl = sorted({b for b in data if b < 32 and b not in (10, 13, 27)} | ({127} & set(data)))
    if ctrl:
        errs.append("control bytes %s in the screen" % ctrl)
    if not data.startswith(b"\x1b[0m\x1b[1;1H"):
        errs.append("does not begin with ESC[0m ESC[1;1H")
    if data.endswith(b"\n") or data.endswith(b"\r"):
        errs.append("ends with a line break")

    grid = Grid()
    grid.draw(data)
    errs += grid.errors

    base = base_name(name)
    for (x1, y1, x2, y2) in FREE.get(base, []):
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                if base == "article_hdr" and (x, y) in HEADER_CORNERS:
                    continue
                ch, attr = grid.cells[y][x]
                if ch != 32 or attr & 0x70:
                    errs.append("cell %d,%d of the free area %d,%d-%d,%d is not blank on black"
                                % (x, y, x1, y1, x2, y2))
                    break
            else:
                continue
            break

    if base == "article_hdr":
        errs += check_header(grid, data)
    if base == "help":
        words = set(" ".join(grid.text(r) for r in range(1, ROWS + 1)).split())
        missing = [w for w in HELP_WORDS if w not in words]
        if missing:
            errs.append("help screen does not show %s" % missing)
        errs += check_help_keys(grid)
    if not is_ascii:
        errs += check_frames(grid)
        letters = lettering_cells(grid)
        errs += check_stars(grid, letters)
    elif original is not None:
        letters = lettering_cells(drawn(original))
    else:
        letters = set()
    errs += check_lettering(grid, letters)
    if base == "tracks" and modules is not None:
        errs += check_track_figures(grid, modules)
    return errs


def check_header(grid, data):
    errs = []
    if data.count(b"!") != 5:
        errs.append("%d '!' bytes in the header, not 5" % data.count(b"!"))
    marks = [(x, y) for y in range(1, ROWS + 1) for x in range(1, COLS + 1)
             if grid.cells[y][x][0] == 0x21]
    if len(marks) != 5:
        errs.append("%d '!' marks on the header screen, not 5" % len(marks))
    for corner in HEADER_CORNERS:
        if corner not in marks:
            errs.append("no '!' corner mark at %d,%d" % corner)
    for row, label in HEADER_LABELS.items():
        on_row = [x for (x, y) in marks if y == row]
        if len(on_row) != 1:
            errs.append("row %d has %d field marks, not 1" % (row, len(on_row)))
            continue
        x = on_row[0]
        ch, attr = grid.cells[row][x]
        if attr & 0x70 or (attr & 0x0F) == 0:
            errs.append("field mark on row %d is not a visible colour on black" % row)
        for cx in range(x + 1, COLS):
            c, a = grid.cells[row][cx]
            if c != 32 or a & 0x70:
                errs.append("row %d is not free from its mark to column 79 (column %d)"
                            % (row, cx))
                break
        if label not in grid.text(row, 1, x).lower():
            errs.append("row %d has no %r label before its mark" % (row, label))
        if grid.ch(x - 1, row) != 32:
            errs.append("row %d: the label runs into its field (no blank before the mark)" % row)
    return errs


def main(argv):
    if len(argv) != 1:
        print(__doc__.strip().split("\n")[-1], file=sys.stderr)
        return 2
    folder = argv[0]
    failed = 0
    for name in ANSI_SCREENS + ASCII_SCREENS:
        path = os.path.join(folder, name + ".ans")
        try:
            with open(path, "rb") as f:
                raw = f.read()
        except OSError as e:
            print("%s: cannot read: %s" % (name, e))
            failed += 1
            continue
        original = None
        if name.endswith("_asc"):
            try:
                with open(os.path.join(folder, base_name(name) + ".ans"), "rb") as f:
                    original = f.read()
            except OSError:
                pass
        errs = check_screen(name, raw, original, modules=folder)
        for e in errs:
            print("%s: %s" % (name, e))
        failed += bool(errs)
    total = len(ANSI_SCREENS) + len(ASCII_SCREENS)
    print("%d of %d screens pass" % (total - failed, total))
    menu_errs = []
    if os.path.isfile(MENU_SOURCE):
        with open(MENU_SOURCE, encoding="latin-1") as f:
            menu_errs = check_menu_figures(f.read(), folder)
        for e in menu_errs:
            print("tracks menu: %s" % e)
    return 1 if failed or menu_errs else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
