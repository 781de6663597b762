"""Tests of the listing check: reading texts as the viewer does, finding listings, and catching broken code."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "texts"))
import check_listings  # noqa: E402

RESOURCES = os.path.join(os.path.dirname(__file__), "..", "..", "resources")
ESC = b"\x1b"


def marker(name, end=False):
    """A listing marker as the articles write it: coloured, padded with dashes."""
    label = f"end of {name}" if end else name
    return b"|08--[ |15" + label.encode() + b"|08 ]" + b"-" * 20 + b"\n"


def listing(name, *lines):
    return marker(name) + b"".join(b"|10" + line + b"\n" for line in lines) + marker(name, end=True)


class ReadingAsTheViewerDoes(unittest.TestCase):
    def assert_each(self, function, cases):
        """Each (input, expected) row: `function` of the input gives the expected result."""
        for given, expected in cases:
            with self.subTest(given=given):
                self.assertEqual(function(given), expected)

    def test_shown_lines(self):
        cases = [
            (b"|07int a;|15\n", ["int a;"]),
            (b"a || b\n", ["a || b"]),
            (b"x | 2\n", ["x "]),                           # a blank and a digit make a colour code
            (b"|99 |-1 |ab\n", ["|99 |-1 |ab"]),           # not colours: shown as they stand
            (ESC + b"[1;31mred" + ESC + b"[0m\n", ["red"]),
            (b"end |\nnext\n", ["end ", "|next"]),         # the code takes the next line's first bytes
            (b"a\r\nb\n", ["a", "b"]),
            (b"kept\x1a\nlost\n", ["kept"]),               # nothing after the end-of-file byte
            (b"no line feed", ["no line feed"]),
        ]
        self.assert_each(check_listings.shown_lines, cases)

    def test_saved_lines(self):
        cases = [
            (b"|07hello" + ESC + b"[1mworld\n", ["helloworld"]),
            (b"a || b\n", ["a || b"]),
            (b"end |\n", ["end |"]),                       # a "|" among the last two bytes is copied
            (b"|-0x\n", ["|-0x"]),
        ]
        self.assert_each(check_listings.saved_lines, cases)

    def test_loose_colour_codes(self):
        cases = [
            (b"ls | 1", ["| 1"]),
            (b"a |x5 b", ["|x5"]),
            (b"v |$F", ["|$F"]),
            (b"|07ok|23", []),
            (b"a || b, x | y, z |= 1", []),
        ]
        self.assert_each(check_listings.loose_colour_codes, cases)


class FindingListings(unittest.TestCase):
    def test_listing_is_its_visible_lines(self):
        data = b"|07intro\n" + listing("a.c", b"int x;", b"", b"if (a || b) x = 1;") + b"outro\n"
        listings, faults = check_listings.extract_listings(data)
        self.assertEqual(faults, [])
        self.assertEqual(listings, {"a.c": "int x;\n\nif (a || b) x = 1;\n"})

    def test_faults_in_the_markers_and_lines(self):
        cases = [
            ("never ended", marker("a.c") + b"x\n", "never ended"),
            ("wrong end", marker("a.c") + b"x\n" + marker("b.c", end=True), "ended as b.c"),
            ("end alone", marker("a.c", end=True), "without a listing open"),
            ("nested", marker("a.c") + marker("b.c") + marker("a.c", end=True), "starts inside"),
            ("twice", listing("a.c", b"x") + listing("a.c", b"y"), "a second listing"),
            ("pipe at line end", listing("a.sh", b"ls |", b"wc"), "a saved copy holds"),
            ("pipe as colour", listing("a.sh", b"ls | 1"), "is read as a colour code"),
        ]
        for what, data, message in cases:
            with self.subTest(what):
                _, faults = check_listings.extract_listings(data)
                self.assertTrue(any(message in fault for fault in faults), faults)


class RunningDosPrograms(unittest.TestCase):
    """The small 8086 interpreter that runs the dos .com listing."""

    def test_programs_that_print_and_exit(self):
        cases = [
            # mov ah, 02h; mov dl, 'A'; int 21h; ret (to the int 20h at the start of the prefix)
            ("print a character, then ret", b"\xb4\x02\xb2A\xcd\x21\xc3", b"A", 0),
            # mov ah, 09h; mov dx, 010Ch; int 21h; mov ax, 4C05h; int 21h; "hi$"
            ("print a string, exit with a code", b"\xb4\x09\xba\x0c\x01\xcd\x21\xb8\x05\x4c\xcd\x21hi$", b"hi", 5),
            ("int 20h", b"\xcd\x20", b"", 0),
        ]
        for what, image, output, code in cases:
            with self.subTest(what):
                self.assertEqual(check_listings.ComProgram(image).run(), (output, code))

    def test_programs_that_write_to_the_text_screen(self):
        # mov ax, 0B800h; mov es, ax; mov di, 00A2h (row 1, column 1); mov si, 0118h; mov ah, 4Fh; cld;
        # lodsb; test al, al; jz +3; stosw; jmp -8; int 20h; "ok", 0
        forwards = (b"\xb8\x00\xb8\x8e\xc0\xbf\xa2\x00\xbe\x18\x01\xb4\x4f\xfc"
                    b"\xac\x84\xc0\x74\x03\xab\xeb\xf8\xcd\x20ok\x00")
        # mov ax, 0B800h; mov es, ax; mov di, 4; mov al, 21h; std; stosb; stosb; int 20h: byte by byte,
        # downwards, the second store landing on the attribute of the cell before
        backwards = (b"\xb8\x00\xb8\x8e\xc0\xbf\x04\x00\xb0\x21\xfd\xaa\xaa\xcd\x20")
        cases = [
            ("lodsb and stosw, left to right", forwards, {(1, 1): (ord("o"), 0x4F), (1, 2): (ord("k"), 0x4F)}),
            ("stosb with the direction flag set", backwards, {(0, 2): (0x21, 0x07), (0, 1): (0x20, 0x21)}),
        ]
        for what, image, cells in cases:
            with self.subTest(what):
                program = check_listings.ComProgram(image)
                self.assertEqual(program.run(), (b"", 0))
                screen = program.screen_cells()
                for (row, column), cell in cells.items():
                    self.assertEqual(screen[row][column], cell)
                changed = {(r, c) for r in range(25) for c in range(80) if screen[r][c] != (0x20, 0x07)}
                self.assertEqual(changed, set(cells))

    def test_what_it_does_not_run_is_a_fault_not_a_guess(self):
        cases = [
            ("unknown opcode", b"\x90", "opcode 90h"),
            ("a string with no end", b"\xb4\x09\xba\x00\x02\xcd\x21", "no '$'"),
            ("a bios service", b"\xb4\x0e\xcd\x10", "int 10h"),
            ("an unknown dos function", b"\xb4\x30\xcd\x21", "function 30h"),
            ("too big for a .com file", b"\xc3" * 0xFF01, "65280 bytes"),
            # mov ax, 0A000h; mov es, ax; stosb: the graphics segment is not modelled, so it is not guessed at
            ("a segment that is neither the program's nor the screen", b"\xb8\x00\xa0\x8e\xc0\xaa",
             "neither the program's segment"),
            ("a store through memory operands", b"\x88\x05", "opcode 88h"),
            ("or through a modrm byte that reaches memory", b"\x0a\x07", "modrm byte"),
        ]
        for what, image, message in cases:
            with self.subTest(what):
                with self.assertRaises(check_listings.Fault) as caught:
                    check_listings.ComProgram(image).run()
                self.assertIn(message, str(caught.exception))


@unittest.skipIf(shutil.which("gcc") is None, "gcc is not installed")
class CatchingBrokenCode(unittest.TestCase):
    """The article checks on copies of the real articles with one fault put in."""

    def check_mutant(self, name, old, new):
        """Puts the fault in the last place the text has `old`: the full listing comes after any excerpt."""
        with open(os.path.join(RESOURCES, f"{name}.txt"), "rb") as f:
            data = f.read()
        at = data.rfind(old)
        self.assertGreaterEqual(at, 0)
        with tempfile.TemporaryDirectory() as resources:
            with open(os.path.join(resources, f"{name}.txt"), "wb") as f:
                f.write(data[:at] + new + data[at + len(old):])
            faults, skip, _ = check_listings.check_article(resources, name)
        if skip:
            self.skipTest(skip)
        return faults

    # (what, article, text to replace, its replacement, tool it needs, what a fault must say; "" for any fault)
    MUTANTS = [
        ("lines harness and a line that stops short", "lines", b"if (x0 == x1 && y0 == y1)",
         b"if (x0 == x1 || y0 == y1)", "gcc", "misses an end point"),
        ("lines harness and a line that never ends", "lines", b"err += dy;", b"err += dy + 1;", "gcc",
         "did not finish"),
        ("lines harness and a wrong mirror point", "lines", b"plot(xc - y, yc - x, c);", b"plot(xc - y, yc + x, c);",
         "gcc", "not symmetric"),
        ("lines demo with rings of one colour", "lines", b"circle(57, 23, 4 + 5 * i, 3 + i);",
         b"circle(57, 23, 4 + 5 * i, 6);", "gcc", "rings come out in 1 colour"),
        ("lines demo without gentle rays", "lines", b"line(19, 23, 2, y, c);", b"line(19, 23, 2, 23, c);", "gcc",
         "ending on its left side"),
        ("toolchain file blind to multiarch", "cross", b"set(CMAKE_FIND_ROOT_PATH / /usr/aarch64-linux-gnu)",
         b"set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)", "cmake",
         "does not find libraries where multiarch installs them"),
        ("dos program that prints other words", "crossdos", b'"hello from dos", 13, 10',
         b'"hello from DOS", 13, 10', "nasm", "the article shows 'hello from dos"),
        ("dos program whose size the article misstates", "crossdos", b"hello.com is 29 bytes",
         b"hello.com is 30 bytes", "nasm", "hello.com is 29 bytes, the article says 30"),
        ("screen writer in another colour than the article says", "crossdos", b"mov ah, 1Eh", b"mov ah, 1Fh",
         "nasm", "attribute 1Eh at row 12, column 33"),
        ("screen writer that starts a row too low", "crossdos", b"(12 * 80 + 33) * 2   ;",
         b"(13 * 80 + 33) * 2   ;", "nasm", "b800.com leaves"),
        ("screen writer that writes only the characters", "crossdos", b"stosw               ;",
         b"stosb               ;", "nasm", ""),
        ("door that reads the seconds as its minutes", "crossdos", b"minutes = atoi(field[18]);",
         b"minutes = atoi(field[17]);", "gcc", "welcome prints"),
        ("door that loses its place after a long line", "crossdos", b"if (strchr(field[n], '\\n') == NULL)",
         b"if (0)", "gcc", "loses its place"),
        ("door that greets without a drop file", "crossdos", b"return 1;\n", b"return 0;\n", "gcc",
         "SHORT.SYS exits with 0"),
        ("drop file whose minutes and seconds disagree", "crossdos", b"|102520\n", b"|103000\n", "gcc",
         "lines 18 and 19"),
        ("dos menu that tests the lowest errorlevel first", "dosapps",
         b"IF ERRORLEVEL 4 GOTO END\n|10IF ERRORLEVEL 3 GOTO MEM\n|10IF ERRORLEVEL 2 GOTO DRAW",
         b"IF ERRORLEVEL 2 GOTO DRAW\n|10IF ERRORLEVEL 3 GOTO MEM\n|10IF ERRORLEVEL 4 GOTO END", "python3",
         "which another key starts already"),
        ("dos menu that starts a program from the floppy", "dosapps", b"|10C:\n|10CD \\TD", b"|10CD \\TD",
         "python3", "starts THEDRAW in A:\\TD"),
        ("dos menu that jumps to a label it lacks", "dosapps", b"|10:MISSING", b"|10:MISING", "python3",
         "never defines"),
        ("dos menu that starts a missing program", "dosapps", b"IF NOT EXIST C:\\TD\\THEDRAW.EXE GOTO MISSING\n",
         b"", "python3", "with its program missing"),
        ("framebuffer worked pixel in a colour the fire never has", "firepi", b"green\n|07161, blue 0",
         b"green\n|07160, blue 32", "gcc", "heat 156 of the fire's palette is (255, 161, 0)"),
        ("framebuffer fire that ignores the panning offset", "firepi", b"(size_t)var.yoffset * s->stride",
         b"(size_t)0 * s->stride", "gcc", "which is not on view"),
        ("framebuffer fire that works out its own line length", "firepi", b"s->stride = fix.line_length;",
         b"s->stride = var.xres * s->bytes;", "gcc", ""),
        ("framebuffer fire with red and blue swapped", "firepi",
         b"channel(r, s->red) | channel(g, s->green) | channel(b, s->blue)",
         b"channel(b, s->red) | channel(g, s->green) | channel(r, s->blue)", "gcc", "pack() gives"),
        ("framebuffer fire that leaves the flames behind", "firepi",
         b"        memcpy(s.origin + (size_t)y * s.stride,\n", b"        if (0) memcpy(s.origin + (size_t)y * s.stride,\n",
         "gcc", "does not put back"),
        ("framebuffer fire that no key stops", "firepi", b"return raw_mode && read(STDIN_FILENO, &c, 1) == 1;",
         b"return 0 && read(STDIN_FILENO, &c, 1) == 1;", "gcc", "does not stop when a key is pressed"),
        ("web page that refuses the board's echo", "webapps", b"const wanted = [BINARY, ECHO, SGA]",
         b"const wanted = [BINARY, SGA]", "node", "answers the board's telnet options"),
        ("web page that shows code page 437 wrongly", "webapps", b"0x2591, 0x2592, 0x2593",
         b"0x2592, 0x2591, 0x2593", "node", "code page 437 has U+2591"),
        ("board unit started outside the board's folder", "webapps", b"WorkingDirectory=/mystic",
         b"WorkingDirectory=/home/mystic", "node", "lacks the line WorkingDirectory=/mystic"),
        ("bridge on another port than nginx passes to", "webapps", b"websockify 127.0.0.1:8023",
         b"websockify 127.0.0.1:8024", "node", "the bridge listens on 8024"),
        ("web page that keeps sending CR NUL in binary mode", "webapps", b"if (b === 13 && !this.binary)",
         b"if (b === 13)", "node", "asked for binary mode"),
        ("bridge unit with a restart rule systemd does not know", "webapps", b"Restart=on-failure",
         b"Restart=on-fail", "systemd-analyze", "systemd-analyze verify websockify.service"),
        ("board unit with a misspelt key", "enigmain", b"|10Restart=on-failure", b"|10Restrat=on-failure",
         "systemd-analyze", "Unknown key"),
        ("board unit with a line that is no setting", "enigmain", b"|10WantedBy=multi-user.target",
         b"|10WantedBy multi-user.target", "sh", "not a Key=value line"),
        ("board unit that starts another node than nvm installed", "enigmain", b"v22.14.0/bin/node main.js",
         b"v22.1.0/bin/node main.js", "sh", "'which node' shows"),
        ("backup script that archives no databases", "enigmain", b"config db\n", b"config\n", "tar",
         "lacks db/message.sqlite3"),
        ("backup script that deletes last month's archives", "enigmain", b"-mtime +90", b"-mtime +9", "tar",
         "which is 30 days old"),
        ("backup script with the date left open to word splitting", "enigmain", b'"enigma-$(date +%F).tar.gz"',
         b"enigma-$(date +%F).tar.gz", "shellcheck", "SC2046"),
        ("patch script writing the wrong byte", "ddhex", b"printf '\\x75' | dd of=\"$prog\"",
         b"printf '\\x76' | dd of=\"$prog\"", "gcc", ""),
        ("transcript that differs from the program", "asmtut", b"  liftoff!\n", b"  blastoff!\n", "as",
         "the article shows"),
    ]

    def test_faults_put_into_the_listings_are_caught(self):
        for what, name, old, new, tool, message in self.MUTANTS:
            with self.subTest(what):
                if shutil.which(tool) is None:
                    self.skipTest(f"{tool} is not installed")
                faults = self.check_mutant(name, old, new)
                self.assertNotEqual(faults, [])
                self.assertTrue(any(message in fault for fault in faults), faults)


if __name__ == "__main__":
    unittest.main()
