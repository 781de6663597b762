#!/usr/bin/env python3
"""Tests of the texts' form check on small fixtures: a folder of valid texts, then one fault at a time."""

import os
import subprocess
import sys
import tempfile
import unittest

TOOL_DIR = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "tools", "texts")
sys.path.insert(0, TOOL_DIR)
import check_texts  # noqa: E402

ESC = "\x1b"


def valid_text(size):
    """A text of exactly `size` bytes that passes: a coloured heading and full-width lines."""
    head = "|11>> |15heading" + ESC + "[0m\n"
    body = []
    remaining = size - len(head)
    while remaining > 0:
        width = min(remaining - 1, 79)
        body.append("x" * width + "\n")
        remaining -= width + 1
    return (head + "".join(body)).encode("ascii")


def write_valid_folder(folder):
    for name, size in check_texts.EXPECTED_SIZES.items():
        data = check_texts.DUMMY_BYTES if name == "dummy" else valid_text(size)
        with open(os.path.join(folder, f"{name}.txt"), "wb") as f:
            f.write(data)


def faults_of_line(line):
    """Faults found in a text made of a valid body with `line` (bytes, no line feed) put first."""
    data = line + b"\n" + valid_text(check_texts.EXPECTED_SIZES["news"] - len(line) - 1)
    return check_texts.check_text("news", data, check_texts.EXPECTED_SIZES["news"])


class LineRules(unittest.TestCase):
    # (what, line, expected fault text or None for a line that must pass)
    CASES = [
        ("79 plain columns", b"a" * 79, None),
        ("80 plain columns", b"a" * 80, "80 visible columns"),
        ("pipe colours take no column", b"|12" + b"a" * 79 + b"|07|23", "79 plain"),
        ("escape colours take no column", ESC.encode() + b"[1;33m" + b"a" * 79 + ESC.encode() + b"[0m", "79 plain"),
        ("a pipe that is no code takes three columns", b"a" * 76 + b"|ab", None),
        ("and counts toward the width", b"a" * 77 + b"|ab", "80 visible columns"),
        ("tab", b"a\tb", "tab is not allowed"),
        ("carriage return", b"abc\r", "carriage return is not allowed"),
        ("form feed", b"\x0c", "form feed is not allowed"),
        ("end-of-file byte", b"a\x1ab", "end-of-file byte 26"),
        ("other control byte", b"\x07", "control byte 7"),
        ("clear screen", ESC.encode() + b"[2J", "ESC [ 2 J is not a colour sequence"),
        ("cursor position", ESC.encode() + b"[10;5H", "ESC [ 10;5 H is not a colour sequence"),
        ("character set selection", ESC.encode() + b"(U", "not followed by '['"),
        ("private mode", ESC.encode() + b"[?7h", "not a colour sequence"),
        ("256 colours", ESC.encode() + b"[38;5;200m", "parameter 38"),
        ("bare reset", ESC.encode() + b"[m", "without a parameter"),
        ("empty parameter", ESC.encode() + b"[1;;33m", "empty parameter"),
        ("sequence cut by the line end", ESC.encode() + b"[1;3", "not ended on its line"),
        ("two digits past 23", b"|24 text", "'|24' is not a colour code"),
        ("two digits far past 23", b"|99", "'|99' is not a colour code"),
        ("highest colour code", b"|23x|00", None),
        ("blank and digit read as a colour", b"| 5 apples", "read as colour code 5"),
        ("hex mark read as a colour", b"|x1", "read as colour code 1"),
        ("sign read as a colour", b"|+3", "read as colour code 3"),
        ("negative number is text", b"|-5", None),
        ("digit and blank is text", b"|1 ", None),
        ("pipes in ascii art", b"| | | x", None),
        ("pipe at the end of a line", b"left |", "last two characters"),
        ("pipe and one character at the end", b"left |1", "last two characters"),
        ("pipe swallowing an escape", b"|" + ESC.encode() + b"[0m", "control byte"),
        ("utf-8 dash", "a \u2014 b".encode("utf-8"), "UTF-8 punctuation"),
        ("code page 437 blocks", bytes([0xDB, 0xB2, 0xB1, 0xB0, 0xC4, 0xB3]), None),
    ]

    def test_line_rules(self):
        for what, line, expected in self.CASES:
            with self.subTest(what):
                faults = faults_of_line(line)
                if expected is None:
                    self.assertEqual(faults, [])
                elif expected == "79 plain":
                    self.assertEqual(faults, [], "colour codes must not count as columns")
                else:
                    self.assertTrue(any(expected in f for f in faults), f"{expected!r} not in {faults}")
                    self.assertTrue(all(f.startswith("news.txt:1:") for f in faults), faults)


class WholeTextRules(unittest.TestCase):
    def test_size_bounds(self):
        size = check_texts.EXPECTED_SIZES["news"]
        third = size // 3
        for actual, ok in [(size, True), (size - third, True), (size + third, True),
                           (size - third - 1, False), (size + third + 1, False)]:
            with self.subTest(actual=actual):
                faults = check_texts.check_text("news", valid_text(actual), size)
                self.assertEqual(faults == [], ok, faults)

    def test_missing_final_line_feed(self):
        data = valid_text(3786)[:-1] + b"x"
        self.assertIn("news.txt: last line has no line feed", check_texts.check_text("news", data, 3786))

    def test_dummy_exact_bytes(self):
        for data, ok in [(b"::d u m m y::\n", True), (b"::d u m m y::", False),
                         (b"::d u m m y::\r\n", False), (b"::dummy::\n", False)]:
            with self.subTest(data=data):
                self.assertEqual(check_texts.check_text("dummy", data, 14) == [], ok)

    def test_line_numbers_point_at_the_fault(self):
        data = valid_text(3786)
        lines = data.split(b"\n")
        lines[4] = b"a\tb"
        faults = check_texts.check_text("news", b"\n".join(lines), 3786)
        self.assertEqual(faults, ["news.txt:5: tab is not allowed"])


class CommandLine(unittest.TestCase):
    def run_tool(self, folder):
        return subprocess.run([sys.executable, os.path.join(TOOL_DIR, "check_texts.py"), folder],
                              capture_output=True, text=True)

    def test_valid_folder_passes(self):
        with tempfile.TemporaryDirectory() as folder:
            write_valid_folder(folder)
            result = self.run_tool(folder)
            self.assertEqual(result.returncode, 0, result.stdout)

    def test_broken_and_missing_texts_fail_with_one_line_each(self):
        with tempfile.TemporaryDirectory() as folder:
            write_valid_folder(folder)
            os.remove(os.path.join(folder, "fire.txt"))
            with open(os.path.join(folder, "zipslip.txt"), "ab") as f:
                f.write(b"|99\n")
            result = self.run_tool(folder)
            self.assertEqual(result.returncode, 1)
            lines = result.stdout.splitlines()
            self.assertIn("fire.txt: missing", lines[0])
            self.assertTrue(any(line.startswith("zipslip.txt:") and "'|99'" in line for line in lines), lines)
            self.assertIn("21 of 22 texts present", lines[-1])

    def test_rewritten_text_cut_back_to_its_old_size_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            write_valid_folder(folder)
            with open(os.path.join(folder, "firepi.txt"), "wb") as f:
                f.write(valid_text(1392))  # the size the resource table gives, before the tutorial grew
            result = self.run_tool(folder)
            self.assertEqual(result.returncode, 1)
            self.assertTrue(any(line.startswith("firepi.txt: 1392 bytes") for line in result.stdout.splitlines()),
                            result.stdout)

    def test_not_a_folder(self):
        result = self.run_tool("/nonexistent/folder")
        self.assertEqual(result.returncode, 2)


if __name__ == "__main__":
    unittest.main()
