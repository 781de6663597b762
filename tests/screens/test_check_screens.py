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

RESOURCES = None
PREFIX = b"\x1b[0m\x1b[1;1H"


def load(name):
    with open(os.path.join(RESOURCES, name + ".ans"), "rb") as f:
        return f.read()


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
    ("help without Ctrl-S", "help", lambda d: d.replace(b"Ctrl-S", b"Ctrl+S"), "does not show"),
]


class AnsiFaults(unittest.TestCase):
    def test_each_fault_is_reported(self):
        for what, name, change, phrase in ANSI_FAULTS:
            with self.subTest(what):
                errs = check_screens.check_screen(name, edit_ansi(name, change))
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
        self.assertEqual(check_screens.check_screen("menu", raw), [])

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


class ShippedScreens(unittest.TestCase):
    def test_every_screen_passes(self):
        for name in check_screens.ANSI_SCREENS + check_screens.ASCII_SCREENS:
            with self.subTest(name):
                self.assertEqual(check_screens.check_screen(name, load(name)), [])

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
