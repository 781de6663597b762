#!/usr/bin/env python3
"""Breaks good screens in known ways and expects the checker to say so.

Usage: test_check_screens.py RESOURCE_DIR
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "screens"))
import check_screens  # noqa: E402
import module_figures  # noqa: E402

RESOURCES = None
FIXTURES = os.path.join(HERE, "fixtures")
PREFIX = b"\x1b[0m\x1b[1;1H"


def load(name):
    with open(os.path.join(RESOURCES, name + ".ans"), "rb") as f:
        return f.read()


def fixture(name):
    with open(os.path.join(FIXTURES, name + ".ans"), "rb") as f:
        return f.read()


def check(name, raw, original=None):
    """The checker's report on a screen, with the modules of the resources."""
    if original is None and name.endswith("_asc"):
        original = load(name[:-4])
    return check_screens.check_screen(name, raw, original, modules=RESOURCES)


def put(x, y, text):
    """Bytes that write text at column x of row y."""
    return b"\x1b[%d;%dH" % (y, x) + text


def lettering_edge(name, side):
    """A blank cell just beside the lettering of a screen, on the given side
    (+1 right, -1 left), two columns away: (x, y)."""
    grid = check_screens.drawn(load(name))
    letters = check_screens.lettering_cells(grid)
    for (x, y) in sorted(letters, key=lambda p: (p[1], -side * p[0])):
        if (x + side, y) not in letters and (x + 2 * side, y) not in letters \
                and grid.ch(x + 2 * side, y) == 32 and 1 <= x + 2 * side <= 79:
            return x + 2 * side, y
    raise AssertionError("no lettering on " + name)


def between_strokes(name):
    """A blank cell with lettering close on both sides of it, on its row."""
    grid = check_screens.drawn(load(name))
    letters = check_screens.lettering_cells(grid)
    for (x, y) in sorted(letters):
        for d in (1, 2, 3):
            if grid.ch(x + d, y) == 32 and (x + d, y) not in letters and \
                    any((x + d + e, y) in letters for e in (1, 2, 3)):
                return x + d, y
    raise AssertionError("no gap between strokes on " + name)


def split_ansi(raw):
    cut = raw.index(b"\x1a")
    return raw[:cut], raw[cut + 1:]


def rebuild(data, rec):
    """An ANSI screen with a SAUCE record whose size matches the new data."""
    size = len(data).to_bytes(4, "little")
    return data + b"\x1a" + rec[:90] + size + rec[94:]


def edit_ansi(name, change, fix_size=True):
    data, rec = split_ansi(load(name))
    data = change(data)
    return rebuild(data, rec) if fix_size else data + b"\x1a" + rec


def before_end(extra):
    """Inserts bytes just before the closing colour reset of a screen."""
    return lambda d: d[:-4] + extra + d[-4:]


def after_prefix(extra):
    return lambda d: d[:len(PREFIX)] + extra + d[len(PREFIX):]


def patch_sauce(offset, value):
    def change(raw):
        data, rec = split_ansi(raw)
        rec = rec[:offset] + value + rec[offset + len(value):]
        return data + b"\x1a" + rec
    return change


# (what is broken, screen, how, a phrase the report must contain)
ANSI_FAULTS = [
    ("blink", "menu", after_prefix(b"\x1b[5m"), "blink"),
    ("column 80 written", "logo", lambda d: d.replace(b"\r\n", b"X\r\n", 1), "column 80"),
    ("line feed on row 25", "help", before_end(b"\r\n"), "scrolls"),
    ("trailing line break", "help", lambda d: d + b"\r\n", "line break"),
    ("no leading reset", "tutors", lambda d: d[len(PREFIX):], "does not begin"),
    ("home without reset", "tutors", lambda d: d.replace(b"\x1b[0m", b"", 1), "does not begin"),
    ("stray pipe", "articles", after_prefix(b"|x"), "'|'"),
    ("pipe code past 23", "articles", after_prefix(b"|24"), "'|'"),
    ("clear screen sequence", "about", after_prefix(b"\x1b[2J"), "may use"),
    ("private mode sequence", "about", after_prefix(b"\x1b[?7h"), "private"),
    ("escape without bracket", "edit", after_prefix(b"\x1b(U"), "ESC not followed"),
    ("unknown colour", "edit", after_prefix(b"\x1b[4m"), "colour 4"),
    ("tab byte", "tracks", after_prefix(b"\t"), "control bytes"),
    ("drawing in the menu bar", "menu", before_end(b"\x1b[10;53HX"), "free area"),
    ("colour in the menu bar", "menu", before_end(b"\x1b[16;69H\x1b[44m "), "free area"),
    ("drawing over a tutors arrow", "tutors", before_end(b"\x1b[21;41H\xfa"), "free area"),
    ("drawing over an articles arrow", "articles", before_end(b"\x1b[21;37H\xfa"), "free area"),
    ("drawing over the logo credit", "logo", before_end(b"\x1b[24;22H."), "free area"),
    ("drawing in the about window", "about", before_end(b"\x1b[22;79H#"), "free area"),
    ("drawing over the progress bar", "edit", before_end(b"\x1b[23;37H#"), "free area"),
    ("a sixth mark", "article_hdr", before_end(b"\x1b[10;10H!"), "not 5"),
    ("a mark lost", "article_hdr", lambda d: d.replace(b"!", b" ", 1), "not 5"),
    ("text after a field mark", "article_hdr", before_end(b"\x1b[3;70HZ"), "not free from its mark"),
    ("a label against its field", "article_hdr", before_end(b"\x1b[2;49H\xfa"), "runs into its field"),
    ("help without Ctrl-S", "help", lambda d: d.replace(b"Ctrl-S", b"Ctrl+S"), "does not show"),
]


class AnsiFaults(unittest.TestCase):
    def test_each_fault_is_reported(self):
        for what, name, change, phrase in ANSI_FAULTS:
            with self.subTest(what):
                errs = check(name, edit_ansi(name, change))
                self.assertTrue(any(phrase in e for e in errs),
                                "%s: %s not reported, got %s" % (what, phrase, errs))

    def test_corner_mark_moved(self):
        data, rec = split_ansi(load("article_hdr"))
        grid = check_screens.Grid()
        grid.draw(data)
        self.assertEqual(grid.cells[22][79][0], ord("!"))
        moved = before_end(b"\x1b[22;79H \x1b[22;78H!")(data)
        errs = check_screens.check_screen("article_hdr", rebuild(moved, rec))
        self.assertTrue(any("corner mark at 79,22" in e for e in errs), errs)

    def test_a_valid_pipe_code_is_accepted(self):
        raw = edit_ansi("menu", after_prefix(b"|07|16"))
        self.assertEqual(check("menu", raw), [])

    def test_pipe_colours_reach_the_grid(self):
        grid = check_screens.Grid()
        grid.draw(b"\x1b[0m\x1b[1;1H\x1b[44m|12A|03B|20C")
        self.assertEqual([grid.cells[1][x][1] for x in (1, 2, 3)], [0x1C, 0x13, 0x43])


class SauceFaults(unittest.TestCase):
    CASES = [
        ("author", 42, b"Someone else        ", "author"),
        ("group", 62, b"Nobody              ", "group"),
        ("date", 82, b"20261399", "date"),
        ("width", 96, (132).to_bytes(2, "little"), "80x25"),
        ("rows", 98, (50).to_bytes(2, "little"), "80x25"),
        ("file type", 95, b"\x02", "type"),
        ("title", 7, b" " * 35, "title"),
    ]

    def test_each_bad_field_is_reported(self):
        for what, offset, value, phrase in self.CASES:
            with self.subTest(what):
                raw = patch_sauce(offset, value)(load("logo"))
                errs = check_screens.check_screen("logo", raw)
                self.assertTrue(any(phrase in e for e in errs), errs)

    def test_stale_size_is_reported(self):
        raw = edit_ansi("logo", after_prefix(b"\x1b[0m"), fix_size=False)
        errs = check_screens.check_screen("logo", raw)
        self.assertTrue(any("file size" in e for e in errs), errs)

    def test_missing_sauce(self):
        data, _ = split_ansi(load("logo"))
        self.assertTrue(check_screens.check_screen("logo", data))
        errs = check_screens.check_screen("logo", data + b"\x1a")
        self.assertTrue(any("SAUCE" in e for e in errs), errs)


class AsciiFaults(unittest.TestCase):
    CASES = [
        ("glyph above 127", "logo_asc", lambda d: d[:-4] + b"\xdb" + d[-4:], "above 127"),
        ("sauce on a twin", "menu_asc", lambda d: d + b"\x1aSAUCE00" + b" " * 121, "SAUCE"),
        ("drawing in the header window", "article_hdr_asc",
         lambda d: d[:-4] + b"\x1b[12;40H#" + d[-4:], "free area"),
        ("scroll at the end", "tutors_asc", lambda d: d + b"\n", "scrolls"),
    ]

    def test_each_fault_is_reported(self):
        for what, name, change, phrase in self.CASES:
            with self.subTest(what):
                errs = check_screens.check_screen(name, change(load(name)))
                self.assertTrue(any(phrase in e for e in errs), errs)


class LayoutFaults(unittest.TestCase):
    """The faults of layout that a glance at a screen shows: the checker must
    see them too.  Each case breaks a good screen in one place."""

    def test_text_across_a_frame_edge(self):
        # a description one character too long runs over the box's border
        errs = check("help", edit_ansi("help", before_end(put(38, 10, b"c"))))
        self.assertTrue(any("crosses the edge of the frame 2,7-38,16 at 38,10" in e
                            for e in errs), errs)

    def test_text_across_a_frame_caption_row(self):
        errs = check("help", edit_ansi("help", before_end(put(30, 23, b"oops"))))
        self.assertTrue(any("crosses the edge" in e for e in errs), errs)

    def test_copy_beside_lettering(self):
        for name, side in (("edit", 1), ("articles", 1), ("logo", -1), ("menu", 1)):
            with self.subTest(name):
                x, y = lettering_edge(name, side)
                self.assertEqual(check(name, load(name)), [])
                errs = check(name, edit_ansi(name, before_end(put(x, y, b"a"))))
                self.assertTrue(any("copy at %d,%d touches the lettering" % (x, y) in e
                                    for e in errs), errs)

    def test_copy_beside_lettering_in_a_twin(self):
        # the twin's letters are ASCII too: the original tells them from copy
        x, y = lettering_edge("edit", 1)
        raw = before_end(put(x, y, b"vrel"))(load("edit_asc"))
        errs = check("edit_asc", raw)
        self.assertTrue(any("touches the lettering" in e for e in errs), errs)

    def test_copy_under_lettering(self):
        grid = check_screens.drawn(load("tutors"))
        letters = check_screens.lettering_cells(grid)
        x, y = max(letters, key=lambda p: (p[1], -p[0]))
        errs = check("tutors", edit_ansi("tutors", before_end(put(x, y + 1, b"x"))))
        self.assertTrue(any("touches the lettering" in e for e in errs), errs)

    def test_star_inside_lettering(self):
        for name in ("articles", "logo"):
            with self.subTest(name):
                x, y = between_strokes(name)
                errs = check(name, edit_ansi(name, before_end(put(x, y, b"\xfa"))))
                self.assertTrue(any("star at %d,%d" % (x, y) in e for e in errs), errs)

    def test_star_touching_lettering(self):
        x, y = lettering_edge("menu", 1)
        errs = check("menu", edit_ansi("menu", before_end(put(x - 1, y, b"\xf9"))))
        self.assertTrue(any("star at %d,%d touches" % (x - 1, y) in e for e in errs), errs)

    def test_a_dot_of_copy_is_no_star(self):
        x, y = lettering_edge("edit", 1)
        raw = edit_ansi("edit", before_end(put(x, y, b"  \xfa\xf9 ok")))
        self.assertFalse(any("star" in e for e in check("edit", raw)))


class HelpKeys(unittest.TestCase):
    def label_row(self, label):
        grid = check_screens.drawn(load("help"))
        for y in range(1, 26):
            for x in (4, 43):
                if grid.text(y, x, x + len(label)) == label + " ":
                    return x, y
        raise AssertionError("no label %r" % label)

    def test_a_label_run_into_its_text(self):
        # "P" followed by the rest of a longer line: "Ps)" is not the key P
        x, y = self.label_row("P")
        errs = check("help", edit_ansi("help", before_end(put(x + 1, y, b"s)"))))
        self.assertTrue(any("key label 'P' at %d,%d is not a whole word" % (x, y) in e
                            for e in errs), errs)

    def test_a_label_that_names_no_key(self):
        errs = check("help", edit_ansi("help", lambda d: d.replace(b"T or M", b"T of M")))
        self.assertTrue(any("'of'" in e and "names no key" in e for e in errs), errs)

    def test_a_key_without_a_label(self):
        # the word is still on the screen, but not as a label at a key column
        x, y = self.label_row("F1")
        raw = edit_ansi("help", before_end(put(x, y, b"  ") + put(x + 2, y, b"F1")))
        errs = check("help", raw)
        self.assertTrue(any("no key label for ['F1']" in e for e in errs), errs)


class TrackFigures(unittest.TestCase):
    CASES = [
        ("size off by one", lambda d: d.replace(b" 36kb", b" 37kb"), "the file is 36kb"),
        ("length off by a second", lambda d: d.replace(b"3:12", b"3:13"), "3:13 for music1"),
        ("a track line lost", lambda d: d.replace(b"kb  - 2:20", b"kb    2:20"), "not 5"),
    ]

    def test_each_disagreement_is_reported(self):
        self.assertEqual(check("tracks", load("tracks")), [])
        for what, change, phrase in self.CASES:
            with self.subTest(what):
                errs = check("tracks", edit_ansi("tracks", change))
                self.assertTrue(any(phrase in e for e in errs), errs)

    def test_figures_follow_one_rounding_rule(self):
        self.assertEqual(module_figures.round_half_up(745.436), 745)
        self.assertEqual(module_figures.round_half_up(745.5), 746)
        self.assertEqual(module_figures.round_half_up(383.999), 384)
        self.assertEqual(module_figures.track_line("mechanism eight", 745, "6:24"),
                         "mechanism eight          - 745kb  - 6:24")


class MenuFigures(unittest.TestCase):
    """The program's tracks menu gives the same figures as the tracks list:
    its lines are checked against the module files too."""

    def source(self):
        with open(check_screens.MENU_SOURCE, encoding="latin-1") as f:
            return f.read()

    def test_the_menu_agrees_with_the_files(self):
        self.assertEqual(check_screens.check_menu_figures(self.source(), RESOURCES), [])

    def test_each_disagreement_is_reported(self):
        cases = [
            ("size off by one", b" 36kb", b" 35kb", "shows 35kb 3:12 for music1"),
            ("length off by a second", b"4:18", b"4:19", "shows 87kb 4:19 for music2"),
            ("a track lost", b', "music4"}', b', "music9"}', "the tracks menu lists"),
        ]
        for what, old, new, phrase in cases:
            with self.subTest(what):
                text = self.source().encode("latin-1")
                self.assertIn(old, text)
                errs = check_screens.check_menu_figures(
                    text.replace(old, new, 1).decode("latin-1"), RESOURCES)
                self.assertTrue(any(phrase in e for e in errs), errs)


class OldFaults(unittest.TestCase):
    """Screens of an earlier edition with the faults a reader saw in them,
    each of which this checker used to pass."""
    CASES = [
        ("help text through the box border", "help", "old_help",
         "crosses the edge of the frame 2,7-39,16 at 39,14"),
        ("help label inside a word", "help", "old_help", "key label 'P' at 43,14"),
        ("editorial lettering against the credit", "edit", "old_edit",
         "copy at 56,2 touches the lettering"),
        ("the same in the twin", "edit_asc", "old_edit_asc", "touches the lettering"),
        ("articles lettering against the copy", "articles", "old_articles",
         "touches the lettering"),
        ("a star in the articles lettering", "articles", "old_articles", "star at 13,1"),
        ("article lettering against its tagline", "article", "old_article",
         "touches the lettering"),
        ("tracks list rounding", "tracks", "old_tracks",
         "shows 746kb 6:25 for music5, the file is 745kb"),
    ]

    def test_each_old_fault_is_reported(self):
        for what, name, fix, phrase in self.CASES:
            with self.subTest(what):
                original = fixture("old_edit") if name.endswith("_asc") else None
                errs = check(name, fixture(fix), original)
                self.assertTrue(any(phrase in e for e in errs),
                                "%s: %s not reported, got %s" % (what, phrase, errs))


class ShippedScreens(unittest.TestCase):
    def test_every_screen_passes(self):
        for name in check_screens.ANSI_SCREENS + check_screens.ASCII_SCREENS:
            with self.subTest(name):
                self.assertEqual(check(name, load(name)), [])

    def test_twins_are_plain_and_originals_carry_glyphs(self):
        for name in check_screens.ASCII_SCREENS:
            with self.subTest(name):
                self.assertTrue(all(b < 128 for b in load(name)))
                data, _ = split_ansi(load(name[:-4]))
                self.assertTrue(any(b in (0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF) for b in data))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__.strip().split("\n")[-1])
    RESOURCES = sys.argv.pop(1)
    unittest.main()
