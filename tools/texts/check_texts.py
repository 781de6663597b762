#!/usr/bin/env python3
"""Form check for the issue's texts: the articles, the editorial, the about page and the dummy.

The magazine reads each text into a document of 80-cell lines and shows columns 1 to 79 without wrapping words,
so every line must fit in 79 visible columns. A text may colour itself with pipe codes ("|00" to "|15" the
foreground, "|16" to "|23" the background) and with ANSI colour sequences (ESC [ params m); nothing else that
moves the cursor or controls the terminal may appear. The sizes are those of the issue's resource table, give or
take a third, except for the texts rewritten at greater length (REWRITTEN_SIZES); the dummy must be its exact
bytes.

Usage: check_texts.py RESOURCES_DIR
Prints one line per fault ("name.txt:line: what is wrong") and exits 1 if there is any, else prints a summary and
exits 0.
"""

import os
import sys

# Resource name -> size in bytes in the resource table.
EXPECTED_SIZES = {
    "asmtut": 4742,
    "bitgr": 2354,
    "colorama": 1780,
    "cross": 9445,
    "crossdos": 8649,
    "ddhex": 7224,
    "dosapps": 2906,
    "enigmain": 3626,
    "fire": 44580,
    "firepi": 1392,
    "floppies": 4325,
    "fsbbs": 16468,
    "lines": 17815,
    "news": 3786,
    "phreak": 11140,
    "pythonbbs": 2187,
    "trelwiner": 12043,
    "webapps": 2116,
    "zipslip": 2189,
    "editorial": 1618,
    "abouttxt": 2479,
    "dummy": 14,
}

# Texts that were rewritten at greater length than the resource table gives (short notes grown into full
# tutorials, a news column with real items): their own sizes, held to the same give or take a third, so that a
# cut or swapped file is still caught.
REWRITTEN_SIZES = {
    "firepi": 22677,
    "news": 7869,
    "webapps": 17826,
    "enigmain": 10128,
    "dosapps": 10620,
    "crossdos": 17830,
    "cross": 12885,
}
EXPECTED_SIZES.update(REWRITTEN_SIZES)

DUMMY_BYTES = b"::d u m m y::\n"

VISIBLE_COLUMNS = 79
MAX_LINES = 5000  # the document holds 5000 lines; the rest of a longer text is never shown

ESC = 0x1B
LF = 0x0A
PIPE = ord("|")

# Graphic rendition parameters the document parser acts on; any other is silently ignored there, and a
# 256-colour or true-colour sequence would be misread (its "5" turns blink on).
SUPPORTED_SGR = {0, 1, 5, 7} | set(range(30, 38)) | set(range(40, 48))

# Typographic UTF-8 (dashes, curly quotes, ellipsis, arrows, the byte-order mark) shows as line-drawing
# garbage in code page 437; these lead pairs never occur in real CP437 text.
UTF8_MARKERS = [(b"\xef\xbb\xbf", "UTF-8 byte-order mark")] + [
    (bytes([0xE2, second]), "UTF-8 punctuation or symbol") for second in range(0x80, 0xA0)
]


def pipe_pair_number(pair):
    """Reads a pipe code's two bytes as a number the way the magazine does; None when they are no number.

    Leading blanks and tabs are skipped, then an optional sign, an optional base mark ("$", "x", "X", "0x", "0X"
    for 16, "%" for 2, "&" for 8) and the digits of that base; anything else makes the pair no number.
    """
    text = pair.decode("latin-1")
    i = 0
    while i < len(text) and text[i] in " \t":
        i += 1
    sign = 1
    if i < len(text) and text[i] in "+-":
        sign = -1 if text[i] == "-" else 1
        i += 1
    base = 10
    if text[i:i + 2] in ("0x", "0X"):
        base, i = 16, i + 2
    elif i < len(text) and text[i] in "$xX":
        base, i = 16, i + 1
    elif i < len(text) and text[i] == "%":
        base, i = 2, i + 1
    elif i < len(text) and text[i] == "&":
        base, i = 8, i + 1
    digits = text[i:]
    valid = "0123456789abcdefABCDEF"[:base] if base <= 10 else "0123456789abcdefABCDEF"
    if not digits or any(c not in valid for c in digits):
        return None
    return sign * int(digits, base)


def check_sgr(params, where, faults):
    """Checks the parameter text of one ESC [ ... m sequence."""
    if params == "":
        faults.append(f"{where}: ESC [ m without a parameter; write ESC [ 0 m to reset")
        return
    for field in params.split(";"):
        if field == "":
            faults.append(f"{where}: empty parameter in ESC [ {params} m (it would reset the colour)")
        elif int(field) not in SUPPORTED_SGR:
            faults.append(f"{where}: colour parameter {field} in ESC [ {params} m is not supported "
                          "(use 0, 1, 5, 7, 30-37, 40-47)")


def check_line(line, where, faults):
    """Checks one line (without its line feed) and returns its visible width in columns."""
    width = 0
    i = 0
    n = len(line)
    while i < n:
        b = line[i]
        if b == ESC:
            if i + 1 >= n or line[i + 1] != ord("["):
                faults.append(f"{where}: escape byte not followed by '[' (only colour sequences ESC [ ... m)")
                i += 1
                continue
            j = i + 2
            while j < n and (0x30 <= line[j] <= 0x39 or line[j] == ord(";")):
                j += 1
            if j >= n:
                faults.append(f"{where}: colour sequence not ended on its line")
                return width
            params = line[i + 2:j].decode("latin-1")
            final = chr(line[j]) if 0x20 <= line[j] < 0x7F else f"byte {line[j]}"
            if line[j] != ord("m"):
                faults.append(f"{where}: escape sequence ESC [ {params} {final} is not a colour sequence "
                              "(cursor moves and other controls are not allowed)")
            else:
                check_sgr(params, where, faults)
            i = j + 1
            continue
        if b == PIPE:
            pair = line[i + 1:i + 3]
            if len(pair) < 2:
                faults.append(f"{where}: '|' among the last two characters of a line takes the next line's "
                              "first characters as its code")
                return width + 1 + len(pair)
            if any(c < 0x20 or c == 0x7F for c in pair):
                faults.append(f"{where}: '|' followed by a control byte")
                i += 3
                width += 3
                continue
            text = pair.decode("latin-1")
            if text.isdigit() and text.isascii():
                if int(text) > 23:
                    faults.append(f"{where}: '|{text}' is not a colour code (only |00 to |23)")
                    width += 3
                i += 3
                continue
            number = pipe_pair_number(pair)
            if number is not None and 0 <= number <= 23:
                faults.append(f"{where}: '|{text}' is read as colour code {number}; "
                              "write colour codes as two digits")
            else:
                width += 3
            i += 3
            continue
        if b < 0x20 or b == 0x7F:
            name = {0x09: "tab", 0x0D: "carriage return", 0x0C: "form feed", 0x1A: "end-of-file byte 26"}
            faults.append(f"{where}: {name.get(b, f'control byte {b}')} is not allowed")
            if b == 0x1A:
                faults.append(f"{where}: the rest of the text after byte 26 would never be shown")
            i += 1
            continue
        width += 1
        i += 1
    return width


def check_text(name, data, expected_size):
    """Returns the list of faults of one text, each a line ready to print."""
    file_name = f"{name}.txt"
    faults = []
    if name == "dummy":
        if data != DUMMY_BYTES:
            faults.append(f"{file_name}: must be exactly the 14 bytes '::d u m m y::' and a line feed, "
                          f"found {len(data)} bytes {data[:32]!r}")
        return faults

    low, high = expected_size - expected_size // 3, expected_size + expected_size // 3
    if not low <= len(data) <= high:
        faults.append(f"{file_name}: {len(data)} bytes, expected {expected_size} give or take a third "
                      f"({low} to {high})")
    if not data:
        faults.append(f"{file_name}: empty")
        return faults
    if not data.endswith(b"\n"):
        faults.append(f"{file_name}: last line has no line feed")
    for marker, what in UTF8_MARKERS:
        at = data.find(marker)
        if at >= 0:
            line_no = data.count(b"\n", 0, at) + 1
            faults.append(f"{file_name}:{line_no}: {what} (texts are code page 437)")

    lines = data.split(b"\n")
    if data.endswith(b"\n"):
        lines.pop()
    if len(lines) > MAX_LINES:
        faults.append(f"{file_name}: {len(lines)} lines; only the first {MAX_LINES} can be shown")
    for number, line in enumerate(lines, start=1):
        where = f"{file_name}:{number}"
        width = check_line(line, where, faults)
        if width > VISIBLE_COLUMNS:
            faults.append(f"{where}: {width} visible columns, at most {VISIBLE_COLUMNS} are shown")
    return faults


def check_dir(resources):
    """Checks every expected text in a resources folder; returns (faults, number of texts found)."""
    faults = []
    found = 0
    for name, size in EXPECTED_SIZES.items():
        path = os.path.join(resources, f"{name}.txt")
        try:
            with open(path, "rb") as f:
                data = f.read()
        except FileNotFoundError:
            faults.append(f"{name}.txt: missing ({path})")
            continue
        except OSError as e:
            faults.append(f"{name}.txt: cannot be read: {e.strerror}")
            continue
        found += 1
        faults.extend(check_text(name, data, size))
    return faults, found


def main(argv):
    if len(argv) != 2:
        print("usage: check_texts.py RESOURCES_DIR", file=sys.stderr)
        return 2
    if not os.path.isdir(argv[1]):
        print(f"check_texts.py: {argv[1]} is not a folder", file=sys.stderr)
        return 2
    faults, found = check_dir(argv[1])
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s); {found} of {len(EXPECTED_SIZES)} texts present")
        return 1
    print(f"all {len(EXPECTED_SIZES)} texts pass the form check")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
