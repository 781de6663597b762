#!/usr/bin/env python3
"""Builds and runs the code listings that the tutorials carry.

A listing sits between two marker lines that the reader sees as separators:

    --[ fire.c ]-------------------------------------------------------------
    ...the file, line by line...
    --[ end of fire.c ]------------------------------------------------------

The lines are read the way the magazine shows them: colour codes ("|00" to "|23", read as the document parser
reads them) and ANSI colour sequences take no room and are dropped. A listing line must also come out the same
in a copy saved from the viewer, so that what the reader saves is what was tested. Each article's listings are
then written to a scratch folder and built with the commands the article gives the reader, and the programs
are run: the fire demo for a bounded number of frames, and in a pseudo-terminal until a key stops it; the dos
.com programs in a small interpreter of the 8086 instructions and dos services they use. The C door for dos is
built and run with this machine's gcc, since no dos cross compiler is a Debian package; the check says so.
systemd units go through systemd-analyze verify (their form alone where it is not installed), and the backup
script through its shell's -n and shellcheck before it is run the way cron runs it.

Usage: check_listings.py RESOURCES_DIR ARTICLE...
       check_listings.py RESOURCES_DIR --all
Prints one line per fault and exits 1 if there is any. When a toolchain an article names is missing, says so
and exits 77 (the test is skipped) unless something else failed.
"""

import math
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from check_texts import pipe_pair_number  # the magazine's reading of a pipe code's two bytes

SKIP = 77
ESC = 0x1B
LF = 0x0A
CR = 0x0D
SUB = 0x1A
PIPE = ord("|")

BEGIN_MARK = re.compile(r"^--\[ (\S+) \]-+$")
END_MARK = re.compile(r"^--\[ end of (\S+) \]-+$")


class Skip(Exception):
    """A toolchain or tool the article names is not installed here."""


class Fault(Exception):
    """A listing does not build or does not behave as the article says."""


# ---------------------------------------------------------------------------------------------------------------
# Reading a text the way the magazine does


def shown_lines(data):
    """The text of each line as the article viewer shows it (colours dropped, every other byte kept).

    Follows the document parser: line feeds and carriage returns act even inside a pipe code or an escape
    sequence, a "|" takes the next two bytes that are not line breaks, and only 0 to 23 is a colour.
    """
    lines = [[]]
    mode = "normal"
    pipe_digits = None
    ended_early = False
    for b in data:
        if b == LF:
            lines.append([])
            continue
        if b == CR:
            continue
        if b == SUB:
            ended_early = True
            break
        if pipe_digits is not None:
            pipe_digits.append(b)
            if len(pipe_digits) == 2:
                n = pipe_pair_number(bytes(pipe_digits))
                if n is None or not 0 <= n <= 23:
                    lines[-1].extend([PIPE] + pipe_digits)
                pipe_digits = None
            continue
        if mode == "escape":
            mode = "sequence" if b == ord("[") else "normal"
            continue
        if mode == "sequence":
            if not (0x30 <= b <= 0x39 or b in (ord(";"), ord("?"))):
                mode = "normal"
            continue
        if b == ESC:
            mode = "escape"
        elif b == PIPE:
            pipe_digits = []
        else:
            lines[-1].append(b)
    if not ended_early and data.endswith(b"\n"):
        lines.pop()
    return [bytes(line).decode("latin-1") for line in lines]


def saved_lines(data):
    """Each line as the viewer's save command writes it: pipe colours removed, then ANSI colours."""
    result = []
    text = data.split(bytes([SUB]))[0].decode("latin-1")
    raw_lines = re.split(r"\r\n|\r|\n", text)
    if text.endswith(("\n", "\r")):
        raw_lines.pop()
    for line in raw_lines:
        line = line[:255]
        kept = []
        i = 0
        while i < len(line):
            if line[i] == "|" and i + 2 < len(line):
                pair = line[i + 1:i + 3]
                n = pipe_pair_number(pair.encode("latin-1"))
                if not (pair == "00" or (n is not None and 1 <= n <= 23)):
                    kept.append(line[i:i + 3])
                i += 3
            else:
                kept.append(line[i])
                i += 1
        line = "".join(kept)
        out = []
        skipping = False
        for c in line:
            if c == "\x1b":
                skipping = True
            elif skipping:
                if c == "m":
                    skipping = False
            else:
                out.append(c)
        result.append("".join(out))
    return result


def loose_colour_codes(raw_line):
    """The pipe codes in one line that the viewer takes as colours although they are not two digits.

    A "|" before a blank and a digit, or before "x" and a hex digit, is read as a colour code and vanishes
    from the listing; in code that is nearly always a "|" meant as an operator or a shell pipe.
    """
    found = []
    i = 0
    while i + 2 < len(raw_line):
        if raw_line[i] == PIPE:
            pair = raw_line[i + 1:i + 3].decode("latin-1")
            n = pipe_pair_number(pair.encode("latin-1"))
            if n is not None and 0 <= n <= 23 and not (pair.isdigit() and pair.isascii()):
                found.append("|" + pair)
            i += 3
        else:
            i += 1
    return found


def extract_listings(data):
    """Returns ({name: text}, [faults]) for one article."""
    shown = shown_lines(data)
    saved = saved_lines(data)
    raw = data.split(b"\n")
    listings = {}
    faults = []
    current = None
    body = []
    start = 0
    for number, line in enumerate(shown, start=1):
        begin = BEGIN_MARK.match(line)
        end = END_MARK.match(line)
        if current is None:
            if end:
                faults.append(f"line {number}: end marker of {end.group(1)} without a listing open")
            elif begin:
                current, body, start = begin.group(1), [], number
                if current in listings:
                    faults.append(f"line {number}: a second listing named {current}")
            continue
        if end:
            if end.group(1) != current:
                faults.append(f"line {number}: listing {current} (line {start}) ended as {end.group(1)}")
            listings[current] = "".join(text + "\n" for text in body)
            current = None
            continue
        if begin:
            faults.append(f"line {number}: listing {begin.group(1)} starts inside listing {current}")
            continue
        for code in loose_colour_codes(raw[number - 1]):
            faults.append(f"line {number} of {current}: {code!r} is read as a colour code and vanishes")
        if number <= len(saved) and saved[number - 1] != line:
            faults.append(f"line {number} of {current}: the viewer shows {line!r} but a saved copy holds "
                          f"{saved[number - 1]!r}")
        body.append(line)
    if current is not None:
        faults.append(f"line {start}: listing {current} is never ended")
    return listings, faults


# ---------------------------------------------------------------------------------------------------------------
# Building and running


def need(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            raise Skip(f"{tool} is not installed")


def run(command, cwd, timeout=120, expect_ok=True, stdin=subprocess.DEVNULL):
    """Runs a shell command in the scratch folder; answers (exit status, stdout, stderr)."""
    # A session of its own, so that a program that hangs is killed with the shell that started it.
    proc = subprocess.Popen(["/bin/sh", "-c", command], cwd=cwd, stdin=stdin, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True)
    try:
        stdout, stderr = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        raise
    out = stdout.decode("latin-1")
    err = stderr.decode("latin-1")
    if expect_ok and proc.returncode != 0:
        raise Fault(f"'{command}' failed with status {proc.returncode}:\n{err.strip() or out.strip()}")
    return proc.returncode, out, err


def say_command(text, command):
    """The article must show the reader the very command that is tested."""
    if command not in text:
        raise Fault(f"the article does not show the command '{command}'")


def build(text, work, command):
    say_command(text, command)
    run(command, work)


def check_transcript(text, command, output, what):
    """The lines the article shows after "$ command" must be what the program printed."""
    lines = text.split("\n")
    for i, line in enumerate(lines):
        if line.strip() == f"$ {command}":
            indent = line[:len(line) - len(line.lstrip())]
            shown = []
            for after in lines[i + 1:]:
                if not after.startswith(indent) or not after.strip() or after.strip().startswith("$ "):
                    break
                shown.append(after[len(indent):])
            if shown != output.rstrip("\n").split("\n"):
                raise Fault(f"{what} prints {output!r}, the article shows {chr(10).join(shown)!r}")
            return
    raise Fault(f"the article never shows '$ {command}'")


def elf_machine(path):
    with open(path, "rb") as f:
        head = f.read(20)
    if head[:4] != b"\x7fELF":
        raise Fault(f"{os.path.basename(path)} is not an ELF file")
    order = "little" if head[5] == 1 else "big"
    return int.from_bytes(head[18:20], order)


EM_AARCH64 = 183


def check_ddhex(listings, text, work):
    need("gcc", "objdump", "od", "dd", "bash", "grep", "cmp")
    if os.uname().machine != "x86_64":
        raise Skip("the lesson patches x86-64 code and this machine is not x86-64")
    build(text, work, "gcc -O0 -o crackme crackme.c")
    shutil.copy(os.path.join(work, "crackme"), os.path.join(work, "pristine"))
    answers = {"guess": "access denied", "hexpatch": "access granted"}
    for key, answer in answers.items():
        if run(f"./crackme {key}", work)[1].strip() != answer:
            raise Fault(f"crackme {key} does not answer '{answer}'")

    # The warm-up, with the offset this build has: grep finds the string, dd overwrites part of it.
    say_command(text, "grep -boa 'access denied' crackme")
    found = run("grep -boa 'access denied' crackme", work)[1]
    offset = int(found.split(":")[0])
    run(f"printf 'DENIED' | dd of=crackme bs=1 seek=$(({offset} + 7)) conv=notrunc status=none", work)
    if run("./crackme guess", work)[1].strip() != "access DENIED":
        raise Fault("patching the string with dd does not give 'access DENIED'")

    # The script does the code patch: afterwards the answers are swapped and one byte differs.
    shutil.copy(os.path.join(work, "pristine"), os.path.join(work, "crackme"))
    say_command(text, "./patch.sh ./crackme")
    run("chmod +x patch.sh && ./patch.sh ./crackme", work)
    for key, answer in (("guess", "access granted"), ("hexpatch", "access denied")):
        if run(f"./crackme {key}", work)[1].strip() != answer:
            raise Fault(f"after patch.sh, crackme {key} does not answer '{answer}'")
    differences = run("cmp -l crackme.orig crackme", work, expect_ok=False)[1].split()
    if len(differences) != 3 or differences[1:] != ["164", "165"]:
        raise Fault(f"patch.sh should change one byte from 74 to 75, cmp -l says {differences}")

    # A build without the call (inlined at -O2) must be refused, not patched blindly.
    run("gcc -O2 -o inlined crackme.c", work)
    status = run("bash ./patch.sh ./inlined", work, expect_ok=False)[0]
    if status == 0 or os.path.exists(os.path.join(work, "inlined.orig")):
        raise Fault("patch.sh patched a build in which check() is inlined")


def check_asmtut(listings, text, work):
    need("as", "ld")
    if os.uname().machine != "x86_64":
        raise Skip("the lesson's code is x86-64 and this machine is not")
    for name in listings:
        if not name.endswith(".s"):
            continue
        stem = name[:-2]
        build(text, work, f"as -o {stem}.o {name}")
        build(text, work, f"ld -o {stem} {stem}.o")
        status, out, _ = run(f"./{stem}", work, expect_ok=False)
        if not out.strip():
            raise Fault(f"{stem} prints nothing")
        check_transcript(text, f"./{stem}", out, stem)
        shown_status = re.search(rf"\$ ./{stem}\n(?:.*\n)*?\s*\$ echo \$\?\n\s*(\d+)", text)
        if not shown_status:
            raise Fault(f"the article never shows the exit status of {stem}")
        if int(shown_status.group(1)) != status:
            raise Fault(f"{stem} exits with {status}, the article says {shown_status.group(1)}")


SEARCH_PROJECT = """cmake_minimum_required(VERSION 3.13)
project(search C)
find_library(ZLIB_FILE z)
find_path(ZLIB_HEADER zlib.h)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZLIB_PC zlib)
if(NOT ZLIB_FILE OR NOT ZLIB_HEADER OR NOT ZLIB_PC_FOUND)
  message(FATAL_ERROR "library ${ZLIB_FILE}, header ${ZLIB_HEADER}, pkg-config ${ZLIB_PC_FOUND}")
endif()
message(STATUS "library=${ZLIB_FILE}")
"""


def check_toolchain_search(toolchain, work):
    """The toolchain file's search rules, tried with this machine's own triplet in place of the Pi's.

    Multiarch lays out every architecture's packages alike (/usr/lib/TRIPLET, /usr/include), so a file that
    finds this machine's zlib under its triplet finds the arm64 ncurses under aarch64-linux-gnu the same way.
    """
    triplet = run("gcc -dumpmachine", work)[1].strip()
    if not os.path.exists(f"/usr/lib/{triplet}/libz.so") or not os.path.exists("/usr/include/zlib.h"):
        raise Skip("zlib1g-dev is not installed: the toolchain file's library search was not tried")
    native = (toolchain.replace("aarch64-linux-gnu-gcc", "gcc").replace("aarch64-linux-gnu-g++", "g++")
              .replace("aarch64-linux-gnu", triplet)
              .replace("CMAKE_SYSTEM_PROCESSOR aarch64", f"CMAKE_SYSTEM_PROCESSOR {os.uname().machine}"))
    folder = os.path.join(work, "search")
    os.mkdir(folder)
    with open(os.path.join(folder, "toolchain.cmake"), "w") as f:
        f.write(native)
    with open(os.path.join(folder, "CMakeLists.txt"), "w") as f:
        f.write(SEARCH_PROJECT)
    status, out, err = run("cmake -S search -B search/build -DCMAKE_TOOLCHAIN_FILE=toolchain.cmake", work,
                           expect_ok=False)
    found = re.search(r"library=(\S+)", out)
    if status != 0 or not found:
        raise Fault("aarch64.cmake does not find libraries where multiarch installs them: with this "
                    f"machine's triplet {triplet} in its place, zlib is not found:\n{err.strip()[-600:]}")
    if not found.group(1).startswith(f"/usr/lib/{triplet}/"):
        raise Fault(f"aarch64.cmake, with this machine's triplet, finds zlib at {found.group(1)}, not in the "
                    f"multiarch folder /usr/lib/{triplet}")


def check_cross(listings, text, work):
    need("gcc", "make", "cmake")
    build(text, work, "make")
    out = run("./hello", work)[1]
    if os.uname().machine == "x86_64":
        check_transcript(text, "./hello", out, "hello")
    if elf_machine(os.path.join(work, "hello")) != elf_machine(sys.executable):
        raise Fault("the native build is not for this machine")
    run("make clean", work)
    if os.path.exists(os.path.join(work, "hello")):
        raise Fault("make clean leaves hello behind")

    check_toolchain_search(listings["aarch64.cmake"], work)

    if shutil.which("aarch64-linux-gnu-gcc") is None:
        raise Skip("aarch64-linux-gnu-gcc is not installed: the native build and the toolchain file's "
                   "search rules passed, the cross builds were not tried")
    build(text, work, "make CROSS=aarch64-linux-gnu-")
    if elf_machine(os.path.join(work, "hello")) != EM_AARCH64:
        raise Fault("make CROSS=aarch64-linux-gnu- does not build an AArch64 program")
    if shutil.which("qemu-aarch64"):
        say_command(text, "qemu-aarch64 -L /usr/aarch64-linux-gnu ./hello")
        out = run("qemu-aarch64 -L /usr/aarch64-linux-gnu ./hello", work)[1]
        check_transcript(text, "qemu-aarch64 -L /usr/aarch64-linux-gnu ./hello", out, "hello under qemu")
    run("make clean", work)

    command = "cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=aarch64.cmake"
    build(text, work, command)
    build(text, work, "cmake --build build-arm64")
    if elf_machine(os.path.join(work, "build-arm64", "hello")) != EM_AARCH64:
        raise Fault("the CMake build with aarch64.cmake does not build an AArch64 program")


def read_pty(fd, seconds):
    """Reads what a program writes to its terminal for a while; answers the bytes."""
    data = bytearray()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            data.extend(chunk)
    return bytes(data)


def press_key_and_wait(pid, fd, what):
    """Types a key into a program's terminal; it must then end with status 0 within five seconds.

    Answers what the program wrote to the terminal meanwhile.
    """
    os.write(fd, b"q")
    shown = b""
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        shown += read_pty(fd, 0.1)
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
                raise Fault(f"{what} ends with status {status} after a key")
            return shown + read_pty(fd, 0.1)
    raise Fault(f"{what} does not stop when a key is pressed")


def end_child(pid, fd):
    """Kills a program started on a pseudo-terminal, if it still runs, and closes its terminal."""
    try:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    except (ProcessLookupError, ChildProcessError):
        pass
    os.close(fd)


def check_fire(listings, text, work):
    need("gcc")
    command = "gcc -O2 -Wall -o fire fire.c"
    build(text, work, command)
    warnings = run(command, work)[2]
    if "warning" in warnings:
        raise Fault(f"fire.c builds with warnings:\n{warnings.strip()}")

    # Bounded run with no terminal: a fixed number of frames, then a clean exit.
    status, out, err = run("./fire -f 60 > frames.out", work, timeout=60, expect_ok=False)
    if status != 0:
        raise Fault(f"./fire -f 60 exits with {status}: {err.strip()}")
    frames = open(os.path.join(work, "frames.out"), "rb").read()
    if frames.count(b"\x1b[H") < 60:
        raise Fault("./fire -f 60 does not draw 60 frames (each starts with the cursor going home)")
    if not re.search(rb"\x1b\[48;2;\d+;\d+;\d+m", frames):
        raise Fault("./fire draws no true-colour cells")
    if not frames.endswith(b"\x1b[0m\x1b[?25h\x1b[2J\x1b[H"):
        raise Fault("./fire does not give the terminal back (colours, cursor, clear) when it ends")
    if run("./fire -256 -f 5 > frames256.out", work, timeout=30, expect_ok=False)[0] != 0:
        raise Fault("./fire -256 -f 5 fails")
    frames256 = open(os.path.join(work, "frames256.out"), "rb").read()
    if not re.search(rb"\x1b\[48;5;\d+m", frames256) or b"48;2;" in frames256:
        raise Fault("./fire -256 does not draw with the 256-colour palette alone")
    if run("./fire -x", work, expect_ok=False)[0] == 0:
        raise Fault("./fire accepts an unknown option")

    # In a real terminal: raw mode, a key ends it, and the terminal settings come back.
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.execv("./fire", ["./fire"])
    try:
        first = read_pty(fd, 1.5)
        if first.count(b"\x1b[H") < 5:
            raise Fault("./fire in a terminal draws fewer than 5 frames in 1.5 seconds")
        press_key_and_wait(pid, fd, "./fire in a terminal")
    finally:
        end_child(pid, fd)


# Drives the article's line() and circle() through its own canvas and prints every lit pixel, so that the
# pixels can be measured against the true line and circle.
LINES_HARNESS = r"""
#define main lines_demo_main
#include "lines.c"
#undef main
#include <stdlib.h>

static void dump(const char *what)
{
    printf("%s", what);
    for (int y = 0; y < CANVAS_H; y++)
        for (int x = 0; x < CANVAS_W; x++)
            if (canvas[y][x])
                printf(" %d,%d", x, y);
    printf("\n");
}

int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "demo") == 0) {  /* the article's own picture, its pixels to stderr */
        char *demo_argv[] = {argv[0], NULL};
        lines_demo_main(1, demo_argv);
        fflush(stdout);
        fprintf(stderr, "%d\n", CANVAS_W);
        for (int y = 0; y < CANVAS_H; y++)
            for (int x = 0; x < CANVAS_W; x++)
                if (canvas[y][x])
                    fprintf(stderr, "%d,%d,%d\n", x, y, canvas[y][x]);
        return 0;
    }
    for (int i = 1; i + 4 <= argc; i += 5) {
        clear_canvas();
        if (argv[i][0] == 'L')
            line(atoi(argv[i + 1]), atoi(argv[i + 2]), atoi(argv[i + 3]), atoi(argv[i + 4]), 1);
        else
            circle(atoi(argv[i + 1]), atoi(argv[i + 2]), atoi(argv[i + 3]), 1);
        dump(argv[i]);
    }
    return 0;
}
"""

# Lines in every octant, the axes, the diagonals, single points and both directions of the same line.
LINE_CASES = [
    (10, 10, 40, 20), (40, 20, 10, 10), (10, 10, 20, 40), (20, 40, 10, 10), (40, 10, 10, 20), (10, 20, 40, 10),
    (30, 5, 25, 45), (25, 45, 30, 5), (5, 30, 60, 30), (60, 30, 5, 30), (33, 2, 33, 46), (33, 46, 33, 2),
    (0, 0, 46, 46), (46, 0, 0, 46), (7, 7, 7, 7), (3, 4, 4, 3), (0, 1, 70, 0), (69, 44, 0, 0),
]
CIRCLE_CASES = [(40, 25, 0), (40, 25, 1), (40, 25, 2), (40, 25, 7), (40, 25, 13), (40, 25, 20)]


def check_line_pixels(case, pixels):
    x0, y0, x1, y1 = case
    dx, dy = x1 - x0, y1 - y0
    steps = max(abs(dx), abs(dy))
    if (x0, y0) not in pixels or (x1, y1) not in pixels:
        raise Fault(f"line{case} misses an end point")
    if len(pixels) != steps + 1:
        raise Fault(f"line{case} lights {len(pixels)} pixels, a line of {steps + 1} steps needs {steps + 1}")
    major = 0 if abs(dx) >= abs(dy) else 1
    along = sorted(p[major] for p in pixels)
    if along != list(range(min(along), max(along) + 1)):
        raise Fault(f"line{case} has a gap or a doubled pixel along its main axis")
    for p in pixels:
        if steps == 0:
            continue
        t = (p[major] - (x0, y0)[major]) / ((dx, dy)[major])
        ideal = (x0, y0)[1 - major] + t * (dx, dy)[1 - major]
        if abs(p[1 - major] - ideal) > 0.5 + 1e-9:
            raise Fault(f"line{case} lights {p}, more than half a pixel off the true line")


def check_circle_pixels(case, pixels):
    xc, yc, r = case
    if r == 0:
        if pixels != {(xc, yc)}:
            raise Fault(f"circle{case} should light the centre alone, lights {sorted(pixels)}")
        return
    rel = {(x - xc, y - yc) for x, y in pixels}
    for x, y in rel:
        for mx, my in ((x, -y), (-x, y), (y, x)):
            if (mx, my) not in rel:
                raise Fault(f"circle{case} is not symmetric: {(x, y)} is lit, {(mx, my)} is not")
    octant = [(x, y) for x, y in rel if 0 <= x <= y]
    for x in range(0, int(r / math.sqrt(2)) + 1):
        ys = [y for px, y in octant if px == x]
        if len(ys) != 1:
            raise Fault(f"circle{case} lights {len(ys)} pixels in column {x} of its top octant, not one")
        if abs(ys[0] - math.sqrt(r * r - x * x)) > 0.5 + 1e-9:
            raise Fault(f"circle{case} lights {(x, ys[0])}, more than half a pixel off the true circle")


def check_lines_demo(pixels, width):
    """The demo's picture: a star whose rays reach all four sides of its box (so gentle lines are drawn as
    well as steep ones), and on the right rings that each have one colour, a different one per ring."""
    lit_columns = {x for x, _, _ in pixels}
    gaps = [x for x in range(width) if x not in lit_columns
            and any(c < x for c in lit_columns) and any(c > x for c in lit_columns)]
    if not gaps:
        raise Fault("the demo's star and rings run into each other: no empty column between them")
    split = min(gaps, key=lambda x: abs(x - width / 2))
    star = [(x, y) for x, y, _ in pixels if x < split]
    if not star:
        raise Fault("the demo draws no star on the left")
    left, right = min(x for x, _ in star), max(x for x, _ in star)
    top, bottom = min(y for _, y in star), max(y for _, y in star)
    sides = {
        "left": {y for x, y in star if x == left}, "right": {y for x, y in star if x == right},
        "top": {x for x, y in star if y == top}, "bottom": {x for x, y in star if y == bottom},
    }
    for side, ends in sides.items():
        if len(ends) < 4:
            raise Fault(f"the demo's star has {len(ends)} rays ending on its {side} side; rays to every side are "
                        "what draws both the gentle and the steep slopes")

    rings = [(x, y, c) for x, y, c in pixels if x > split]
    if not rings:
        raise Fault("the demo draws no rings on the right")
    cx = sum(x for x, _, _ in rings) / len(rings)
    cy = sum(y for _, y, _ in rings) / len(rings)
    radii = {}
    for x, y, c in rings:
        distance = math.hypot(x - cx, y - cy)
        if distance > 3:  # outside the disc in the middle
            radii.setdefault(c, []).append(distance)
    if len(radii) < 4:
        raise Fault(f"the demo's rings come out in {len(radii)} colour(s); the article promises four rings, "
                    "each in a colour of its own")
    for colour, distances in radii.items():
        if max(distances) - min(distances) > 1.5:
            raise Fault(f"colour {colour} is used on more than one ring of the demo")


def check_lines(listings, text, work):
    need("gcc")
    command = "gcc -O2 -Wall -o lines lines.c"
    build(text, work, command)
    if "warning" in run(command, work)[2]:
        raise Fault("lines.c builds with warnings")
    out = run("./lines", work, timeout=10)[1]
    if len(out.splitlines()) < 10:
        raise Fault("./lines draws fewer than 10 rows")
    out_ascii = run("./lines -a", work, timeout=10)[1]
    if any(ord(c) > 126 for c in out_ascii):
        raise Fault("./lines -a prints bytes outside ASCII")

    with open(os.path.join(work, "harness.c"), "w") as f:
        f.write(LINES_HARNESS)
    run("gcc -O0 -Wall -o harness harness.c -lm", work)
    args = []
    for case in LINE_CASES:
        args += ["L"] + [str(v) for v in case]
    for case in CIRCLE_CASES:
        args += ["C"] + [str(v) for v in case] + ["0"]
    results = run("./harness " + " ".join(args), work, timeout=10)[1].splitlines()
    cases = [("L", c) for c in LINE_CASES] + [("C", c) for c in CIRCLE_CASES]
    if len(results) != len(cases):
        raise Fault("the harness did not report every case")
    for (kind, case), result in zip(cases, results):
        pixels = {tuple(int(v) for v in p.split(",")) for p in result.split()[1:]}
        if kind == "L":
            check_line_pixels(case, pixels)
        else:
            check_circle_pixels(case, pixels)

    # Then the picture the article describes, drawn by its own main().
    demo = run("./harness demo", work, timeout=10)[2].split()
    check_lines_demo([tuple(int(v) for v in p.split(",")) for p in demo[1:]], int(demo[0]))


# Stands in for a framebuffer driver: a regular file is the framebuffer memory, and the two ioctls that describe
# the screen answer, for a regular file, with the mode given in FAKE_FB (xres, yres, xres_virtual, yres_virtual,
# xoffset, yoffset, bits per pixel, bytes per line, then offset and length of red, green and blue).
FAKE_FB = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <linux/fb.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    struct stat st;
    if ((request != FBIOGET_VSCREENINFO && request != FBIOGET_FSCREENINFO) || fstat(fd, &st) != 0
        || !S_ISREG(st.st_mode)) {
        int (*real)(int, unsigned long, ...) = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
        return real(fd, request, arg);
    }
    unsigned m[14];
    const char *mode = getenv("FAKE_FB");
    if (mode == NULL || sscanf(mode, "%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u", &m[0], &m[1], &m[2], &m[3],
                               &m[4], &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11], &m[12], &m[13]) != 14) {
        errno = ENOTTY;
        return -1;
    }
    if (request == FBIOGET_VSCREENINFO) {
        struct fb_var_screeninfo *v = arg;
        memset(v, 0, sizeof *v);
        v->xres = m[0], v->yres = m[1], v->xres_virtual = m[2], v->yres_virtual = m[3];
        v->xoffset = m[4], v->yoffset = m[5], v->bits_per_pixel = m[6];
        v->red.offset = m[8], v->red.length = m[9];
        v->green.offset = m[10], v->green.length = m[11];
        v->blue.offset = m[12], v->blue.length = m[13];
    } else {
        struct fb_fix_screeninfo *f = arg;
        memset(f, 0, sizeof *f);
        strcpy(f->id, "stand-in");
        f->type = FB_TYPE_PACKED_PIXELS;
        f->visual = FB_VISUAL_TRUECOLOR;
        f->line_length = m[7];
        f->smem_len = m[7] * m[3];
    }
    return 0;
}
"""

# The worked example of the article, heat 156 of the fire's palette, computed by the listing's own pack().
PACK_HARNESS = r"""
#define main fbfire_main
#include "fbfire.c"
#undef main

int main(void)
{
    struct screen s;
    memset(&s, 0, sizeof s);
    s.red.offset = 11, s.red.length = 5, s.green.offset = 5, s.green.length = 6, s.blue.length = 5;
    printf("%04X\n", (unsigned)pack(&s, RED, GREEN, BLUE));
    s.red.offset = 16, s.red.length = 8, s.green.offset = 8, s.green.length = 8, s.blue.length = 8;
    printf("%08X\n", (unsigned)pack(&s, RED, GREEN, BLUE));
    return 0;
}
"""

# (what, xres, yres, xres_virtual, yres_virtual, xoffset, yoffset, bits per pixel, bytes per line,
#  red offset, red length, green offset, green length, blue offset, blue length)
FB_MODES = [
    ("the article's 1280x720 RGB565 mode, panned to the lower half",
     1280, 720, 1280, 1440, 0, 720, 16, 2560, 11, 5, 5, 6, 0, 5),
    ("32 bits, padded lines, panned sideways", 300, 200, 320, 200, 16, 0, 32, 1344, 16, 8, 8, 8, 0, 8),
    ("24 bits with blue on top, panned down", 200, 120, 200, 240, 0, 120, 24, 640, 0, 8, 8, 8, 16, 8),
]


def fire_palette():
    """The fire's 256 colours, black through red and yellow to white, as the article builds them."""
    colours = []
    for i in range(256):
        if i < 96:
            colours.append((i * 255 // 95, 0, 0))
        elif i < 192:
            colours.append((255, (i - 96) * 255 // 95, 0))
        else:
            colours.append((255, 255, (i - 192) * 255 // 63))
    return colours


def check_fb_mode(work, mode):
    what, xres, yres, xvirt, yvirt, xoff, yoff, bpp, stride, ro, rl, go, gl, bo, bl = mode
    size = bpp // 8
    memory = os.path.join(work, "fb.raw")
    fill = b"\xaa" * (stride * yvirt)
    with open(memory, "wb") as f:
        f.write(fill)
    env = dict(os.environ, FRAMEBUFFER=memory, FAKE_FB=",".join(str(v) for v in mode[1:]),
               LD_PRELOAD=os.path.join(work, "fakefb.so"))
    proc = subprocess.Popen(["./fbfire"], cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True)
    try:
        time.sleep(2)
        with open(memory, "rb") as f:
            frame = f.read()
        proc.send_signal(signal.SIGTERM)
        _, err = proc.communicate(timeout=10)
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
    if proc.returncode != 0:
        raise Fault(f"./fbfire in {what} ends with status {proc.returncode} on SIGTERM: {err.decode().strip()}")

    heat_of = {}
    for heat, (r, g, b) in enumerate(fire_palette()):
        value = (r >> (8 - rl)) << ro | (g >> (8 - gl)) << go | (b >> (8 - bl)) << bo
        heat_of.setdefault(value.to_bytes(4, "little")[:size], heat)
    rows = []
    for y in range(yvirt):
        line = frame[y * stride:(y + 1) * stride]
        if not yoff <= y < yoff + yres:
            if line != fill[:stride]:
                raise Fault(f"./fbfire in {what} writes to line {y} of the memory, which is not on view")
            continue
        left, right = xoff * size, (xoff + xres) * size
        if line[:left] != fill[:left] or line[right:] != fill[right:stride]:
            raise Fault(f"./fbfire in {what} writes beside the visible window on line {y}")
        row = []
        for x in range(left, right, size):
            heat = heat_of.get(line[x:x + size])
            if heat is None:
                raise Fault(f"./fbfire in {what} writes {line[x:x + size].hex()} at pixel ({(x - left) // size}, "
                            f"{y - yoff}), which is no colour of the fire in this pixel format")
            row.append(heat)
        rows.append(row)
    band = max(1, yres // 20)
    bottom = [h for row in rows[-band:] for h in row]
    top = [h for row in rows[:band] for h in row]
    if sum(bottom) / len(bottom) < 64:
        raise Fault(f"./fbfire in {what}: the bottom of the screen is not burning (mean heat "
                    f"{sum(bottom) / len(bottom):.0f} of 255)")
    if sum(1 for h in top if h == 0) < 0.9 * len(top):
        raise Fault(f"./fbfire in {what}: the top of the screen is not dark; the flames are upside down")
    with open(memory, "rb") as f:
        if f.read() != fill:
            raise Fault(f"./fbfire in {what} does not put back what the screen showed when it ends")


def check_fb_key(work, mode):
    """At a terminal, as the article runs it: a key ends the fire, the screen and the terminal come back."""
    memory = os.path.join(work, "fb.raw")
    fill = b"\xaa" * (mode[8] * mode[4])
    with open(memory, "wb") as f:
        f.write(fill)
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.execve("./fbfire", ["./fbfire"], dict(os.environ, FRAMEBUFFER=memory,
                  FAKE_FB=",".join(str(v) for v in mode[1:]), LD_PRELOAD=os.path.join(work, "fakefb.so")))
    try:
        shown = read_pty(fd, 1.0)
        with open(memory, "rb") as f:
            if f.read() == fill:
                raise Fault("./fbfire at a terminal draws nothing in its first second")
        shown += press_key_and_wait(pid, fd, "./fbfire at a terminal")
        if b"\x1b[?25l" not in shown or not shown.rstrip(b"\r\n").endswith(b"\x1b[?25h"):
            raise Fault("./fbfire at a terminal does not hide the cursor and show it again at the end")
        with open(memory, "rb") as f:
            if f.read() != fill:
                raise Fault("./fbfire ended by a key does not put back what the screen showed")
    finally:
        end_child(pid, fd)


def check_firepi(listings, text, work):
    need("gcc")
    command = "gcc -O2 -Wall -o fbfire fbfire.c"
    build(text, work, command)
    if "warning" in run(command, work)[2]:
        raise Fault("fbfire.c builds with warnings")

    worked = re.search(r"heat (\d+) of its palette: red (\d+), green (\d+), blue (\d+)", " ".join(text.split()))
    if not worked:
        raise Fault("the article's worked pixel does not say which heat of the palette it is, and its colour")
    heat, colour = int(worked.group(1)), tuple(int(v) for v in worked.groups()[1:])
    if heat > 255 or fire_palette()[heat] != colour:
        raise Fault(f"the article's worked pixel is {colour}, heat {heat} of the fire's palette is "
                    f"{fire_palette()[heat] if heat <= 255 else 'no colour'}")
    with open(os.path.join(work, "harness.c"), "w") as f:
        f.write(PACK_HARNESS.replace("RED, GREEN, BLUE", ", ".join(str(v) for v in colour)))
    run("gcc -O0 -o harness harness.c", work)
    rgb565, rgb32 = run("./harness", work)[1].split()
    for shown in (f"= 0x{rgb565}", f"{rgb565[2:]} {rgb565[:2]}", f"0x{rgb32}"):
        if shown not in text:
            raise Fault(f"pack() gives 0x{rgb565} in RGB565 and 0x{rgb32} in 32 bits, and the article does not "
                        f"show {shown!r}")
    offset = (720 + 50) * 2560 + (0 + 100) * 2
    if f"= {offset}." not in text:
        raise Fault(f"pixel (100, 50) of the article's mode starts at byte {offset}, which the article does not say")

    with open(os.path.join(work, "fakefb.c"), "w") as f:
        f.write(FAKE_FB)
    run("gcc -O2 -Wall -shared -fPIC -o fakefb.so fakefb.c -ldl", work)
    for mode in FB_MODES:
        check_fb_mode(work, mode)

    check_fb_key(work, FB_MODES[1])

    env = (f"FRAMEBUFFER={os.path.join(work, 'fb.raw')} FAKE_FB={','.join(str(v) for v in FB_MODES[0][1:])} "
           "LD_PRELOAD=./fakefb.so")
    check_transcript(text, "./fbfire -i", run(f"{env} ./fbfire -i", work)[1], "./fbfire -i")
    status, _, err = run(f"FRAMEBUFFER=fb.raw FAKE_FB=64,48,64,48,0,0,8,64,0,3,3,3,6,2 LD_PRELOAD=./fakefb.so "
                         "./fbfire", work, expect_ok=False)
    if status != 1 or "8 bits per pixel" not in err:
        raise Fault(f"./fbfire in an 8-bit palette mode should refuse with a message, got status {status}: {err!r}")
    status, _, err = run("FRAMEBUFFER=/nonexistent/fb7 ./fbfire", work, expect_ok=False)
    if status != 1 or "/nonexistent/fb7" not in err:
        raise Fault(f"./fbfire without a framebuffer should fail with a message, got status {status}: {err!r}")


# systemd units and shell scripts

UNIT_SECTIONS = ("Unit", "Service", "Install")
MISSING_COMMAND = re.compile(r"Command (\S+) is not executable: No such file or directory$")


def check_unit_form(name, body):
    """A unit file's shape: [Unit], [Service] and [Install] headers, each once, then Key=value lines."""
    seen = []
    for number, line in enumerate(body.split("\n"), start=1):
        stripped = line.strip()
        if not stripped or stripped[0] in "#;":
            continue
        header = re.fullmatch(r"\[(\w+)\]", stripped)
        if header:
            if header.group(1) not in UNIT_SECTIONS or header.group(1) in seen:
                raise Fault(f"{name} line {number}: section [{header.group(1)}] is unknown or comes twice")
            seen.append(header.group(1))
        elif not seen:
            raise Fault(f"{name} line {number}: {stripped!r} comes before any section")
        elif not re.fullmatch(r"[A-Z][A-Za-z]*=\S.*", stripped):
            raise Fault(f"{name} line {number}: {stripped!r} is not a Key=value line")
    if "Service" not in seen:
        raise Fault(f"{name} has no [Service] section")


def verify_unit(name, body, work):
    """Checks a unit listing with systemd-analyze verify; answers a note when only its form could be checked.

    The programs a unit starts are on the reader's server, not here, so a command the unit names that this
    machine lacks is the one complaint let through. Complaints about other units (the host's own) are not the
    listing's.
    """
    check_unit_form(name, body)
    if shutil.which("systemd-analyze") is None:
        return f"{name}: its form only, systemd-analyze is not installed"
    status, out, err = run(f"systemd-analyze verify ./{name}", work, expect_ok=False)
    commands = set(re.findall(r"^Exec\w+=[-@:+!]*(/\S+)", body, re.M))
    lines = [line.strip() for line in (out + err).split("\n") if name in line]
    missing = [MISSING_COMMAND.search(line) for line in lines]
    faults = [line for line, m in zip(lines, missing)
              if not (m and m.group(1) in commands and not os.path.exists(m.group(1)))]
    if faults or (status != 0 and not lines):
        raise Fault(f"systemd-analyze verify {name}: {'; '.join(faults) or (out + err).strip()}")
    return None


def check_shell_script(name, body, work):
    """Reads a script with the shell its first line names, and with shellcheck when it is installed."""
    first = body.split("\n", 1)[0]
    if not first.startswith("#!/"):
        raise Fault(f"{name} does not start with #! and its shell")
    run(f"{first[2:].split()[0]} -n {name}", work)
    if shutil.which("shellcheck") is None:
        return f"{name}: shellcheck is not installed"
    status, out, _ = run(f"shellcheck {name}", work, expect_ok=False)
    if status != 0:
        raise Fault(f"shellcheck {name}:\n{out.strip()}")
    return None


def check_enigmain(listings, text, work):
    import datetime
    import shlex
    import tarfile
    unit = listings["enigma-bbs.service"]
    notes = [verify_unit("enigma-bbs.service", unit, work)]
    # The unit starts the node that the article's "which node" printed, in the bbs user's clone of the code.
    shown = re.search(r"bbs\$ which node\n\s*(/\S+)\n", text)
    started = re.search(r"^ExecStart=(\S+) main\.js$", unit, re.M)
    if not (shown and started) or shown.group(1) != started.group(1):
        raise Fault(f"enigma-bbs.service starts {started.group(1) if started else 'no node'}, "
                    f"'which node' shows {shown.group(1) if shown else 'nothing'}")
    for wanted in ("User=bbs", "WorkingDirectory=/home/bbs/enigma-bbs"):
        if wanted not in unit.split("\n"):
            raise Fault(f"enigma-bbs.service lacks the line {wanted}")
    say_command(text, "sudo adduser bbs")
    say_command(text, "git clone https://github.com/NuSkooler/enigma-bbs.git")

    # The backup script, in a home of its own, run by its crontab line the way cron runs it: a bare
    # environment, the home and a short PATH.
    notes.append(check_shell_script("backup.sh", listings["backup.sh"], work))
    home = os.path.join(work, "home")
    for folder, file in (("enigma-bbs/config", "config.hjson"), ("enigma-bbs/db", "message.sqlite3"),
                         ("enigma-bbs/logs", "enigma-bbs.log"), ("backups", "notes.txt")):
        os.makedirs(os.path.join(home, folder), exist_ok=True)
        with open(os.path.join(home, folder, file), "w") as f:
            f.write(f"{file}\n")
    now = time.time()

    def archive(days_ago):
        day = datetime.date.fromtimestamp(now - days_ago * 86400).isoformat()
        return f"backups/enigma-{day}.tar.gz", now - days_ago * 86400

    kept = dict([("backups/notes.txt", now - 200 * 86400), archive(30)])
    gone = dict([archive(100)])
    for path, when in {**kept, **gone}.items():
        with open(os.path.join(home, path), "w") as f:
            f.write("old\n")
        os.utime(os.path.join(home, path), (when, when))
    shutil.copy(os.path.join(work, "backup.sh"), os.path.join(home, "backup.sh"))
    for command in ("mkdir -p ~/backups", "chmod +x ~/backup.sh"):
        say_command(text, command)
        run(f"HOME={shlex.quote(home)} /bin/sh -c {shlex.quote(command)}", work)
    cron = re.search(r"^\s*((?:[0-9*,/-]+\s+){5})(\S*backup\.sh)\s*$", text, re.M)
    if not cron:
        raise Fault("the article never shows the crontab line that runs backup.sh")
    if "%" in cron.group(2):
        raise Fault("the crontab line holds a %, which ends the command there")
    days = {datetime.date.today().isoformat()}
    cron_env = f"env -i HOME={shlex.quote(home)} PATH=/usr/bin:/bin SHELL=/bin/sh"
    run(f"{cron_env} /bin/sh -c {shlex.quote(cron.group(2))}", work)
    days.add(datetime.date.today().isoformat())
    made = [f"backups/enigma-{day}.tar.gz" for day in days
            if os.path.exists(os.path.join(home, f"backups/enigma-{day}.tar.gz"))]
    if not made:
        raise Fault(f"backup.sh makes no backups/enigma-{max(days)}.tar.gz")
    with tarfile.open(os.path.join(home, made[0])) as archive:
        names = {name.lstrip("./") for name in archive.getnames()}
    for wanted in ("config/config.hjson", "db/message.sqlite3"):
        if wanted not in names:
            raise Fault(f"backup.sh's archive lacks {wanted}; it holds {sorted(names)}")
    for path in kept:
        if not os.path.exists(os.path.join(home, path)):
            raise Fault(f"backup.sh deleted {path}, which is {(now - kept[path]) // 86400:.0f} days old")
    for path in gone:
        if os.path.exists(os.path.join(home, path)):
            raise Fault(f"backup.sh kept {path}, which is more than three months old")
    notes = [note for note in notes if note]
    return "; ".join(notes) if notes else None


# Drives the web page's bbsterm.js under node: its tables and telnet answers, or a call through a bridge.
BBSTERM_HARNESS = r"""
import { Telnet, toUnicode, fromUnicode, connect } from "./bbsterm.js";

const IAC = 255, DONT = 254, DO = 253, BINARY = 0;

if (process.argv[2] === "protocol") {
    const every = [];
    for (let b = 0; b < 256; b++)
        every.push(b);
    const sent = [], shown = [];
    const telnet = new Telnet(bytes => sent.push(...bytes));
    for (const b of JSON.parse(process.argv[3]))       // one byte at a time
        shown.push(...telnet.receive([b]));
    const typed = [];
    new Telnet(bytes => typed.push(...bytes)).keys(process.argv[4]);
    // Enter once the board has asked the page to send in binary mode, and again once it has called that off
    const binary = [];
    const switched = new Telnet(bytes => binary.push(...bytes));
    switched.receive([IAC, DO, BINARY]);
    switched.keys("a\r");
    switched.receive([IAC, DONT, BINARY]);
    switched.keys("\r");
    console.log(JSON.stringify({ table: toUnicode(every), back: fromUnicode(toUnicode(every)), sent, shown,
                                 typed, binary }));
} else {
    let shown = "", typed = false;
    const term = { write(text) { shown += text; }, onData(handler) { this.key = handler; } };
    connect(term, process.argv[3]);
    const deadline = Date.now() + 10000;
    const timer = setInterval(() => {
        if (!typed && shown.includes("vesk hq")) {
            typed = true;
            term.key("x\r");
        }
        if (shown.includes("hung up") || Date.now() > deadline) {
            clearInterval(timer);
            console.log(JSON.stringify(shown));
            process.exit(0);
        }
    }, 20);
}
"""

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240

# What the board says (with option numbers: 0 binary, 1 echo, 3 suppress go-ahead, 24 terminal type, 31 window
# size, 200 one nobody knows), and what the page must answer and show.
TELNET_FROM_BOARD = [IAC, WILL, 1, IAC, WILL, 3, IAC, DO, 31, IAC, DO, 24, IAC, WILL, 200, IAC, DO, 0,
                     65, IAC, IAC, 66, IAC, SB, 24, 1, IAC, SE, 67, IAC, 241, 68, IAC, WONT, 1]
TELNET_ANSWERS = [IAC, DO, 1, IAC, DO, 3, IAC, WILL, 31, IAC, SB, 31, 0, 80, 0, 25, IAC, SE, IAC, WONT, 24,
                  IAC, DONT, 200, IAC, WILL, 0]
TELNET_SHOWN = [65, 255, 66, 67, 68]
KEYS_TYPED = "ab\r\u2588\u00e9\u00a0\u20ac"      # Enter, a full block, e acute, no-break space, euro
KEYS_SENT = [97, 98, 13, 0, 219, 130, 255, 255, 63]
# Typing "a" and Enter in binary mode, then Enter after the board's DONT BINARY: in binary mode a carriage
# return goes alone, outside it as CR NUL, and the page confirms leaving binary mode.
BINARY_SENT = [IAC, WILL, 0, 97, 13, IAC, WONT, 0, 13, 0]

BOARD_GREETING = bytes([IAC, WILL, 1, IAC, WILL, 3, IAC, DO, 31]) + b"\x1b[1;33m\xdb\xdb vesk hq \xb0\xb1\xb2\x1b[0m\r\n"
BOARD_EXPECTS = bytes([IAC, DO, 1, IAC, DO, 3, IAC, WILL, 31, IAC, SB, 31, 0, 80, 0, 25, IAC, SE]) + b"x\r\x00"


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def call_through_bridge(work, bridge_command, bridge_port, board):
    """A board that greets, a bridge, and the page's code calling it: answers (shown, what the board got)."""
    import socket
    import threading
    got = bytearray()

    def serve():
        connection, _ = board.accept()
        with connection:
            connection.settimeout(10)
            connection.sendall(BOARD_GREETING)
            try:
                while not got.endswith(b"x\r\x00") and len(got) < 4096:
                    chunk = connection.recv(4096)
                    if not chunk:
                        break
                    got.extend(chunk)
            except OSError:
                pass
            connection.sendall(b"bye\r\n")

    thread = threading.Thread(target=serve, daemon=True)
    thread.start()
    bridge = subprocess.Popen(["/bin/sh", "-c", bridge_command], cwd=work, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, start_new_session=True)
    try:
        deadline = time.monotonic() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", bridge_port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline or bridge.poll() is not None:
                    raise Fault(f"'{bridge_command}' does not listen on port {bridge_port}")
                time.sleep(0.1)
        out = run(f"node --experimental-websocket --no-warnings harness.mjs call ws://127.0.0.1:{bridge_port}/",
                  work, timeout=30)[1]
    finally:
        os.killpg(bridge.pid, signal.SIGKILL)
        bridge.communicate()
    thread.join(5)
    import json
    return json.loads(out.encode("latin-1").decode("utf-8")), bytes(got)


def check_webapps(listings, text, work):
    import json
    import socket
    need("node")
    # The pieces must name the same places: the page's websocket path is the one nginx hands to the bridge,
    # nginx hands it to the port the bridge listens on, and the bridge calls the board's telnet port.
    page, site, unit = listings["index.html"], listings["vesk.example.conf"], listings["websockify.service"]
    path = re.search(r"wss://\$\{location\.host\}(/\S+?)`", page)
    location = re.search(r"location = (\S+) \{\s*proxy_pass http://127\.0\.0\.1:(\d+);", site)
    bridge = re.search(r"ExecStart=(/usr/bin/websockify 127\.0\.0\.1:(\d+) 127\.0\.0\.1:(\d+))", unit)
    if not (path and location and bridge):
        raise Fault("the page's websocket address, nginx's location or the bridge's ExecStart is not found")
    notes = [verify_unit(name, listings[name], work) for name in ("mystic.service", "websockify.service")]
    if path.group(1) != location.group(1):
        raise Fault(f"the page opens {path.group(1)}, nginx passes on {location.group(1)}")
    if location.group(2) != bridge.group(2):
        raise Fault(f"nginx passes to port {location.group(2)}, the bridge listens on {bridge.group(2)}")
    if bridge.group(3) != "2323" or "2323" not in text:
        raise Fault(f"the bridge calls port {bridge.group(3)}, not the board's telnet port 2323")
    # The board's own unit starts the server from the folder the article installs it in, as its own user, and
    # tells systemd that the daemon puts itself in the background.
    mystic = listings["mystic.service"]
    home = re.search(r"Mystic lives in (/\S+),", " ".join(text.split()))
    for wanted in ([f"WorkingDirectory={home.group(1)}", f"ExecStart={home.group(1)}/mis daemon",
                    f"ExecStop={home.group(1)}/mis shutdown"] if home else []) + ["User=mystic", "Type=forking"]:
        if wanted not in mystic.split("\n"):
            raise Fault(f"mystic.service lacks the line {wanted}")
    if not home:
        raise Fault("the article never says which folder Mystic lives in")
    if "import { connect } from \"./bbsterm.js\";" not in page or "xterm/lib/xterm.js" not in page:
        raise Fault("index.html does not load xterm.js and bbsterm.js from where the article puts them")

    with open(os.path.join(work, "harness.mjs"), "w") as f:
        f.write(BBSTERM_HARNESS)
    out = run(f"node harness.mjs protocol '{json.dumps(TELNET_FROM_BOARD)}' '{KEYS_TYPED}'", work)[1]
    result = json.loads(out.encode("latin-1").decode("utf-8"))  # node writes UTF-8
    table = "".join(chr(b) for b in range(128)) + bytes(range(128, 256)).decode("cp437")
    if result["table"] != table:
        wrong = [b for b in range(256) if result["table"][b] != table[b]]
        raise Fault(f"bbsterm.js turns byte {wrong[0]} into U+{ord(result['table'][wrong[0]]):04X}, code page "
                    f"437 has U+{ord(table[wrong[0]]):04X}")
    if result["back"] != list(range(256)):
        raise Fault("bbsterm.js does not turn every character of code page 437 back into its byte")
    if result["sent"] != TELNET_ANSWERS:
        raise Fault(f"bbsterm.js answers the board's telnet options with {result['sent']}, "
                    f"expected {TELNET_ANSWERS}")
    if result["shown"] != TELNET_SHOWN:
        raise Fault(f"bbsterm.js puts {result['shown']} on the screen from telnet commands and text, "
                    f"expected {TELNET_SHOWN}")
    if result["typed"] != KEYS_SENT:
        raise Fault(f"bbsterm.js sends {result['typed']} for the keys {KEYS_TYPED!r}, expected {KEYS_SENT}")
    if result["binary"] != BINARY_SENT:
        raise Fault(f"bbsterm.js, asked for binary mode and then out of it, sends {result['binary']} for the "
                    f"keys and answers, expected {BINARY_SENT}")

    if shutil.which("websockify") is None:
        raise Skip("websockify is not installed: the page's code passed on its own, no call through the bridge "
                   "was tried")
    probe = "process.exit(typeof WebSocket === 'function' ? 0 : 1)"
    if run(f"node --experimental-websocket --no-warnings -e \"{probe}\"", work, expect_ok=False)[0] != 0:
        raise Skip("this node has no WebSocket (node 20.10 or later has one): the page's code passed on its own, "
                   "no call through the bridge was tried")
    say_command(text, bridge.group(1))
    with socket.socket() as board:
        board.bind(("127.0.0.1", 0))
        board.listen(1)
        board_port = board.getsockname()[1]
        bridge_port = free_port()
        command = bridge.group(1).replace(f":{bridge.group(2)}", f":{bridge_port}", 1)
        command = command.replace(f":{bridge.group(3)}", f":{board_port}")
        shown, got = call_through_bridge(work, command, bridge_port, board)
    if got != BOARD_EXPECTS:
        raise Fault(f"through the bridge, the board got {got!r} from the page, expected {BOARD_EXPECTS!r}")
    if not shown.startswith("\x1b[1;33m\u2588\u2588 vesk hq \u2591\u2592\u2593\x1b[0m\r\nbye\r\n"):
        raise Fault(f"through the bridge, the page shows {shown!r}")
    notes = [note for note in notes if note]
    return "; ".join(notes) if notes else None


class ComProgram:
    """Runs a small dos .com program: the 8086 moves, string moves, jumps, interrupts and return that a first
    program uses.

    The program sits at offset 100h of one 64 KB segment, after a program segment prefix whose first two
    bytes are int 20h, with a zero word on the stack, as dos starts it; cs, ds, es and ss all hold that
    segment. Of dos it offers int 20h and the int 21h functions 02h (print a character), 09h (print a string
    up to '$') and 4Ch (exit with a code). Segment B800h is the colour text screen, 80 by 25 cells of a
    character and an attribute, blank (a space, grey on black) when the program starts; any other segment is
    a fault, so a program that writes where it does not mean to is caught rather than guessed at.
    """

    REG16 = ["ax", "cx", "dx", "bx", "sp", "bp", "si", "di"]
    REG8 = [("ax", 0), ("cx", 0), ("dx", 0), ("bx", 0), ("ax", 8), ("cx", 8), ("dx", 8), ("bx", 8)]
    SREG = ["es", "cs", "ss", "ds"]
    SEGMENT = 0x0800  # where this dos loads the program; any value would do
    VIDEO = 0xB800
    VIDEO_BYTES = 0x8000  # the colour text memory, all its pages
    BLANK_CELL = b"\x20\x07"

    def __init__(self, image):
        if len(image) > 0xFF00:
            raise Fault(f"a .com program must fit in 65280 bytes, this one has {len(image)}")
        self.memory = bytearray(0x10000)
        self.memory[0:2] = b"\xcd\x20"
        self.memory[0x100:0x100 + len(image)] = image
        self.video = bytearray(self.BLANK_CELL * (self.VIDEO_BYTES // 2))
        self.regs = dict.fromkeys(self.REG16 + self.SREG, 0)
        for name in self.SREG:
            self.regs[name] = self.SEGMENT
        self.regs["sp"] = 0xFFFE
        self.ip = 0x100
        self.zero = False
        self.down = False  # the direction flag: dos starts a program with it clear
        self.output = bytearray()

    def byte(self):
        value = self.memory[self.ip]
        self.ip = (self.ip + 1) & 0xFFFF
        return value

    def word(self):
        return self.byte() | self.byte() << 8

    def get8(self, index):
        name, shift = self.REG8[index]
        return self.regs[name] >> shift & 0xFF

    def set8(self, index, value):
        name, shift = self.REG8[index]
        self.regs[name] = self.regs[name] & ~(0xFF << shift) | (value & 0xFF) << shift

    def register_pair(self, at):
        """The two register numbers of a modrm byte that names registers only (mod 11)."""
        modrm = self.byte()
        if modrm >> 6 != 3:
            raise Fault(f"offset {at:04X}h reaches memory through a modrm byte, which the listing check does "
                        "not run (it knows register to register forms)")
        return modrm >> 3 & 7, modrm & 7

    def segment_memory(self, segment, offset, size, at):
        """The bytes behind segment:offset, as (memory, index)."""
        if segment == self.SEGMENT:
            return self.memory, offset
        if segment == self.VIDEO and offset + size <= self.VIDEO_BYTES:
            return self.video, offset
        raise Fault(f"offset {at:04X}h reaches {segment:04X}:{offset:04X}, which is neither the program's "
                    "segment nor the colour text screen")

    def run(self, steps=100000):
        """Answers (what it printed, its exit code)."""
        for _ in range(steps):
            at = self.ip
            op = self.byte()
            if 0xB8 <= op <= 0xBF:
                self.regs[self.REG16[op - 0xB8]] = self.word()
            elif 0xB0 <= op <= 0xB7:
                self.set8(op - 0xB0, self.byte())
            elif op == 0x8E:  # mov sreg, r16
                sreg, source = self.register_pair(at)
                if sreg > 3 or self.SREG[sreg] == "cs":
                    raise Fault(f"offset {at:04X}h moves into a segment register that cannot be loaded")
                self.regs[self.SREG[sreg]] = self.regs[self.REG16[source]]
            elif op in (0x08, 0x0A, 0x84):  # or r8, r8 / test r8, r8: only the zero flag is read later
                first, second = self.register_pair(at)
                value = self.get8(first) | self.get8(second) if op != 0x84 else self.get8(first) & self.get8(second)
                if op != 0x84:
                    self.set8(second if op == 0x08 else first, value)
                self.zero = value == 0
            elif op == 0xAC:  # lodsb
                memory, index = self.segment_memory(self.regs["ds"], self.regs["si"], 1, at)
                self.set8(0, memory[index])
                self.regs["si"] = (self.regs["si"] + (-1 if self.down else 1)) & 0xFFFF
            elif op in (0xAA, 0xAB):  # stosb, stosw
                size = 1 if op == 0xAA else 2
                memory, index = self.segment_memory(self.regs["es"], self.regs["di"], size, at)
                memory[index:index + size] = (self.regs["ax"] & (0xFF if size == 1 else 0xFFFF)).to_bytes(
                    size, "little")
                self.regs["di"] = (self.regs["di"] + (-size if self.down else size)) & 0xFFFF
            elif op in (0xFC, 0xFD):  # cld, std
                self.down = op == 0xFD
            elif op in (0x74, 0x75, 0xEB):  # jz, jnz, jmp short
                displacement = self.byte()
                displacement -= 0x100 if displacement & 0x80 else 0
                if op == 0xEB or self.zero == (op == 0x74):
                    self.ip = (self.ip + displacement) & 0xFFFF
            elif op == 0xC3:
                sp = self.regs["sp"]
                self.ip = self.memory[sp] | self.memory[(sp + 1) & 0xFFFF] << 8
                self.regs["sp"] = (sp + 2) & 0xFFFF
            elif op == 0xCD:
                code = self.interrupt(self.byte(), at)
                if code is not None:
                    return bytes(self.output), code
            else:
                raise Fault(f"offset {at:04X}h holds opcode {op:02X}h, which the listing check does not run "
                            "(it knows mov to a register, or, test, lodsb, stosb, stosw, cld, std, jz, jnz, "
                            "jmp short, int and ret)")
        raise Fault(f"the program runs for more than {steps} instructions")

    def screen_cells(self):
        """The first page of the text screen as 25 rows of 80 (character, attribute) pairs."""
        return [[(self.video[(row * 80 + column) * 2], self.video[(row * 80 + column) * 2 + 1])
                 for column in range(80)] for row in range(25)]

    def interrupt(self, number, at):
        ah, al = self.regs["ax"] >> 8, self.regs["ax"] & 0xFF
        if number == 0x20:
            return 0
        if number != 0x21:
            raise Fault(f"int {number:02X}h at offset {at:04X}h is not a dos service the check offers")
        if ah == 0x4C:
            return al
        if ah == 0x02:
            self.output.append(self.regs["dx"] & 0xFF)
        elif ah == 0x09:
            end = self.memory.find(b"$", self.regs["dx"])
            if end < 0:
                raise Fault("int 21h function 09h prints a text with no '$' to end it")
            self.output += self.memory[self.regs["dx"]:end]
        else:
            raise Fault(f"int 21h function {ah:02X}h at offset {at:04X}h is not one the check offers")
        return None


TEXT_COLOURS = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey", "dark grey",
                "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white"]


def build_com(text, work, stem):
    """Builds one .com listing with the article's command; answers its bytes, checked against the size said."""
    build(text, work, f"nasm -f bin {stem}.asm -o {stem}.com")
    with open(os.path.join(work, f"{stem}.com"), "rb") as f:
        image = f.read()
    said = re.search(rf"{stem}\.com is (\d+) bytes", text)
    if not said or int(said.group(1)) != len(image):
        raise Fault(f"{stem}.com is {len(image)} bytes, the article says "
                    f"{said.group(1) if said else 'nothing of its size'}")
    return image


def check_screen_writer(text, work):
    """b800.com writes its words into text memory: where, and in the colours, that the article says."""
    program = ComProgram(build_com(text, work, "b800"))
    output, code = program.run()
    if code != 0 or output:
        raise Fault(f"b800.com should print nothing through dos and exit with 0: it prints {output!r}, "
                    f"exits with {code}")
    words = " ".join(text.split())
    colours = "|".join(sorted(TEXT_COLOURS, key=len, reverse=True))
    said = re.search(rf'"([^"]+)" in ({colours}) on ({colours}) at row (\d+), column (\d+)', words)
    if not said:
        raise Fault('the article never says what b800.com writes: "WORDS" in COLOUR on COLOUR at row R, column C')
    shown, ink, paper, row, column = said.group(1), said.group(2), said.group(3), int(said.group(4)), int(
        said.group(5))
    attribute = TEXT_COLOURS.index(paper) << 4 | TEXT_COLOURS.index(ink)
    expected = [[(0x20, 0x07)] * 80 for _ in range(25)]
    for i, character in enumerate(shown.encode("latin-1")):
        expected[row][column + i] = (character, attribute)
    cells = program.screen_cells()
    if cells != expected:
        written = [(r, c, bytes([ch]), f"{at:02X}h") for r in range(25) for c in range(80)
                   for ch, at in [cells[r][c]] if (ch, at) != (0x20, 0x07)]
        raise Fault(f"b800.com leaves {written[:20]} on the screen; the article says {shown!r} in attribute "
                    f"{attribute:02X}h at row {row}, column {column}")
    if program.video[80 * 25 * 2:] != ComProgram.BLANK_CELL * ((ComProgram.VIDEO_BYTES - 4000) // 2):
        raise Fault("b800.com writes past the first screen page")


# The dos cross toolchains the article names. None of them is a Debian package; the article's commands for them
# are checked for the file names they use, and the C door is built and run with this machine's gcc instead.
DOS_TOOLCHAINS = {
    "wcl -bt=dos -l=dos -ms welcome.c": "Open Watcom",
    "i586-pc-msdosdjgpp-gcc -O2 -o welcome.exe welcome.c": "DJGPP",
    "fpc -Pi8086 -Tmsdos welcome.pas": "Free Pascal's 8086 compiler",
}


def dos_transcript(text, command):
    """The lines the article shows under "C:\\> command" in its DOSBox session."""
    lines = text.split("\n")
    for i, line in enumerate(lines):
        if line.strip().lower() == f"c:\\> {command}":
            shown = []
            for after in lines[i + 1:]:
                if not after.strip() or after.strip().startswith(("C:\\>", "$ ")):
                    break
                shown.append(after.strip())
            return shown
    raise Fault(f"the article never shows '{command}' run at a C:\\> prompt")


def check_drop_file(listing):
    """The sample DOOR.SYS holds the fields where a door looks for them."""
    fields = [line.strip() for line in listing.split("\n")[:-1]]
    if len(fields) not in (31, 52):
        raise Fault(f"DOOR.SYS has {len(fields)} lines; boards write 31 or 52")
    if not re.fullmatch(r"COM\d:", fields[0]):
        raise Fault(f"DOOR.SYS line 1 should be the port (COM0: to COM9:), not {fields[0]!r}")
    if not (fields[17].isdigit() and fields[18].isdigit() and int(fields[17]) // 60 == int(fields[18])):
        raise Fault(f"DOOR.SYS lines 18 and 19 give the time left as {fields[17]} seconds, {fields[18]} minutes")
    if fields[19] not in ("GR", "NG", "7E", "RIP") or not fields[20].isdigit():
        raise Fault(f"DOOR.SYS lines 20 and 21 should be the graphics and the rows, not {fields[19:21]}")


def check_door(listings, text, work):
    """welcome.c, built as the article builds it on Linux, greets the caller of the article's DOOR.SYS, as
    written on Linux and as a board on dos writes it (CR LF), and refuses a drop file it cannot use."""
    need("gcc")
    check_drop_file(listings["DOOR.SYS"])
    command = "gcc -std=c89 -Wall -o welcome welcome.c"
    build(text, work, command)
    if "warning" in run("gcc -std=c89 -pedantic -Wall -Wextra -o welcome welcome.c", work)[2]:
        raise Fault("welcome.c is not clean C89: gcc -std=c89 -pedantic -Wall -Wextra warns")
    out = run("./welcome DOOR.SYS", work)[1]
    check_transcript(text, "./welcome DOOR.SYS", out, "welcome")
    if dos_transcript(text, "welcome door.sys") != out.rstrip("\n").split("\n"):
        raise Fault(f"welcome prints {out!r}, the article's DOSBox run shows something else")
    with open(os.path.join(work, "DOOR.SYS"), "rb") as f:
        drop = f.read()
    variants = {
        "CRLF.SYS": (drop.replace(b"\n", b"\r\n"), 0, out),
        "LONG.SYS": (drop.replace(b"Rask Tollen", b"Rask Tollen " + b"x" * 200, 1), 0, None),
        "SHORT.SYS": (b"\n".join(drop.split(b"\n")[:20]) + b"\n", 1, ""),
    }
    for name, (data, status, expected) in variants.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
        got, printed, _ = run(f"./welcome {name}", work, expect_ok=False)
        if got != status or (expected is not None and printed != expected):
            raise Fault(f"welcome with {name} exits with {got} and prints {printed!r}")
        if name == "LONG.SYS" and "42 minutes left, 25 rows, ansi colour." not in printed:
            raise Fault(f"welcome loses its place in a drop file with a long name line: {printed!r}")
    if run("./welcome", work, expect_ok=False)[0] == 0 or run("./welcome NONE.SYS", work, expect_ok=False)[0] == 0:
        raise Fault("welcome exits with 0 without a drop file")
    for command, toolchain in DOS_TOOLCHAINS.items():
        say_command(text, command)
    return ("welcome.c built and run with gcc; not run: the dos builds with "
            f"{', '.join(DOS_TOOLCHAINS.values())}, which this machine does not have")


def check_crossdos(listings, text, work):
    need("nasm")
    output, code = ComProgram(build_com(text, work, "hello")).run()
    if code != 0:
        raise Fault(f"hello.com exits with return code {code}")
    lines = text.split("\n")
    shown = [i for i, line in enumerate(lines) if line.strip().upper() == "C:\\> HELLO"]
    if not shown:
        raise Fault("the article never shows hello being run at a C:\\> prompt")
    expected = lines[shown[0] + 1].strip() + "\r\n"
    if output.decode("latin-1") != expected:
        raise Fault(f"hello.com prints {output!r}, the article shows {expected!r}")
    check_screen_writer(text, work)
    return check_door(listings, text, work)


class BatchMenu:
    """Follows a dos batch menu the way COMMAND.COM runs it, for one key pressed at its CHOICE.

    It knows the commands such a menu is made of: @ECHO OFF, ECHO, CLS, PAUSE, labels and GOTO, CHOICE /C:keys,
    IF ERRORLEVEL n and IF NOT EXIST path (each with a GOTO), a drive change, CD and the running of a program,
    which is recorded with the drive and folder it was started in. The run starts on drive A:, as when the
    menu is typed at the floppy's prompt. Anything else is a fault, not a guess.
    """

    def __init__(self, listing, files):
        self.lines = [line.strip() for line in listing.split("\n") if line.strip()]
        self.files = {name.upper() for name in files}
        self.labels = {}
        for number, line in enumerate(self.lines):
            if line.startswith(":"):
                label = line[1:].strip().upper()
                if label in self.labels:
                    raise Fault(f"GO.BAT has the label :{label} twice")
                self.labels[label] = number

    def goto(self, label):
        if label.upper() not in self.labels:
            raise Fault(f"GO.BAT jumps to :{label}, which it never defines")
        return self.labels[label.upper()]

    def run(self, key, choices=1):
        """Answers (programs run as (folder, name), how it ended) for `key` pressed at the first `choices`
        CHOICE prompts; the next prompt after them ends the run as "menu again"."""
        errorlevel, drive, folder, ran, asked = 0, "A:", "\\", [], 0  # started from the floppy, the worst case
        number = 0
        for _ in range(1000):
            if number >= len(self.lines):
                return ran, "end of file"
            line = self.lines[number]
            word = line.split()[0].upper()
            number += 1
            if line.upper() == "@ECHO OFF" or line.startswith(":") or word in ("CLS", "PAUSE") or (
                    word.startswith("ECHO")):
                continue
            if word == "CHOICE":
                keys = re.search(r"/C:(\S+)", line, re.IGNORECASE)
                if not keys:
                    raise Fault(f"GO.BAT's CHOICE has no /C: keys: {line!r}")
                if asked == choices:
                    return ran, "menu again"
                asked += 1
                if key not in keys.group(1):
                    raise Fault(f"GO.BAT's CHOICE does not take the key {key}")
                errorlevel = keys.group(1).index(key) + 1
                continue
            if word == "GOTO":
                number = self.goto(line.split()[1])
                continue
            test = re.fullmatch(r"IF\s+(NOT\s+EXIST\s+(\S+)|ERRORLEVEL\s+(\d+))\s+GOTO\s+(\S+)", line, re.I)
            if test:
                path, level, label = test.group(2), test.group(3), test.group(4)
                if (path is not None and path.upper() not in self.files) or (
                        level is not None and errorlevel >= int(level)):
                    number = self.goto(label)
                continue
            if re.fullmatch(r"[A-Za-z]:", line):
                drive = line.upper()
                continue
            if word == "CD":
                target = line[2:].strip().upper()
                folder = target if target.startswith("\\") else folder.rstrip("\\") + "\\" + target
                continue
            if word == "MEM":
                ran.append(("", "MEM"))
                continue
            if re.fullmatch(r"[A-Za-z0-9_]{1,8}", line):
                ran.append((drive + folder, line.upper()))
                continue
            raise Fault(f"GO.BAT line {line!r} is not a command the listing check follows")
        raise Fault("GO.BAT runs in a loop without ever asking for a key")


def check_dosapps(listings, text, work):
    """GO.BAT, followed for every key of its menu: with the programs in place, each key starts its own program
    in its folder and comes back to the menu, and the last key leaves; with them missing, the menu stays up."""
    menu_text = listings["GO.BAT"]
    entries = re.findall(r"^ECHO\s+(\d)\s+(.+)$", menu_text, re.MULTILINE)
    if [int(n) for n, _ in entries] != list(range(1, len(entries) + 1)) or len(entries) < 2:
        raise Fault(f"GO.BAT's menu should number its entries 1, 2, 3...: it shows {entries}")
    keys = "".join(n for n, _ in entries)
    # Where the article tells the reader to put each program: "NAME.EXE sits in C:\FOLDER".
    placed = dict((name.upper(), folder.upper()) for name, folder in
                  re.findall(r"([A-Z0-9]+)\.EXE sits in (C:\\[A-Z0-9]+)", " ".join(text.split())))
    if not placed:
        raise Fault("the article never says where the menu's programs sit (NAME.EXE sits in C:\\FOLDER)")
    installed = BatchMenu(menu_text, [f"{folder}\\{name}.EXE" for name, folder in placed.items()])
    empty = BatchMenu(menu_text, [])
    started = {}
    for key, (_, title) in zip(keys, entries):
        ran, ending = installed.run(key)
        programs = [(folder, name) for folder, name in ran if name != "MEM"]
        if key == keys[-1]:
            if ran or ending != "end of file":
                raise Fault(f"key {key} ({title}) should leave GO.BAT, it runs {ran} and ends with {ending}")
            continue
        if ending != "menu again" or len(ran) != 1:
            raise Fault(f"key {key} ({title}) should run one thing and come back to the menu: it runs {ran}, "
                        f"then {ending}")
        for folder, name in programs:
            if placed.get(name) != folder:
                raise Fault(f"key {key} ({title}) starts {name} in {folder}, the article puts "
                            f"{name}.EXE in {placed.get(name, 'no folder')}")
            if name in started.values():
                raise Fault(f"key {key} ({title}) starts {name}, which another key starts already")
            started[key] = name
        ran, ending = empty.run(key)
        if [name for _, name in ran if name != "MEM"] or ending != "menu again":
            raise Fault(f"key {key} ({title}) with its program missing runs {ran} and ends with {ending}, "
                        "rather than saying so and showing the menu again")
    if sorted(started.values()) != sorted(placed):
        raise Fault(f"GO.BAT starts {sorted(started.values())}, the article installs {sorted(placed)}")


CHECKS = {
    "ddhex": check_ddhex,
    "asmtut": check_asmtut,
    "cross": check_cross,
    "fire": check_fire,
    "lines": check_lines,
    "firepi": check_firepi,
    "crossdos": check_crossdos,
    "webapps": check_webapps,
    "dosapps": check_dosapps,
    "enigmain": check_enigmain,
}

# Articles that carry no listing; a marker in them would be a listing nobody checks.
NO_LISTINGS = ["floppies"]


def check_article(resources, name):
    """Answers (faults, skip reason or None, what was checked) for one article."""
    path = os.path.join(resources, f"{name}.txt")
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        return [f"{name}.txt: cannot be read: {e.strerror}"], None, None
    listings, faults = extract_listings(data)
    faults = [f"{name}.txt: {fault}" for fault in faults]
    if name not in CHECKS:
        for listing in listings:
            faults.append(f"{name}.txt: listing {listing} has no build check")
        return faults, None, f"{name}: no listings"
    if not listings:
        return faults + [f"{name}.txt: no listings found"], None, None
    if faults:
        return faults, None, None
    text = "\n".join(shown_lines(data)) + "\n"
    with tempfile.TemporaryDirectory(prefix=f"listings-{name}-") as work:
        for listing, body in listings.items():
            with open(os.path.join(work, listing), "w") as f:
                f.write(body)
        try:
            note = CHECKS[name](listings, text, work)
        except Skip as e:
            return [], f"{name}: skipped: {e}", None
        except Fault as e:
            return [f"{name}.txt: {e}"], None, None
        except subprocess.TimeoutExpired as e:
            return [f"{name}.txt: '{e.cmd[-1]}' did not finish in {e.timeout} seconds"], None, None
    passed = f"{name}: {', '.join(listings)} build and run as the article says"
    return [], None, f"{passed} ({note})" if note else passed


def main(argv):
    if len(argv) < 3:
        print("usage: check_listings.py RESOURCES_DIR ARTICLE... | --all", file=sys.stderr)
        return 2
    resources = argv[1]
    names = list(CHECKS) + NO_LISTINGS if argv[2:] == ["--all"] else argv[2:]
    faults = []
    skips = []
    for name in names:
        article_faults, skip, passed = check_article(resources, name)
        faults += article_faults
        if skip:
            skips.append(skip)
        if passed:
            print(passed)
    for fault in faults:
        print(fault)
    for skip in skips:
        print(skip)
    if faults:
        return 1
    if skips:
        return SKIP
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
