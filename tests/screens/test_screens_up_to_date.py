#!/usr/bin/env python3
"""The committed screens, and the C++ tables of the art pieces the program
draws itself, must be exactly what the composer makes from its sources, so
that an edit to a source is never lost and no screen is patched by hand.
Usage: test_screens_up_to_date.py RESOURCE_DIR
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
COMPOSER = os.path.join(REPO, "tools", "screens", "compose.py")
# The pieces' tables, under the repository.
TABLES = ["shell/tracks_panel_art.inc", "widgets/dialog_art.inc"]


def main(resources):
    with tempfile.TemporaryDirectory() as out, tempfile.TemporaryDirectory() as tables:
        subprocess.run([sys.executable, COMPOSER, "--out", out, "--tables", tables],
                       check=True, stdout=subprocess.DEVNULL)
        made = sorted(os.listdir(out))
        if len(made) != 19:
            print("the composer made %d screens, not 19: %s" % (len(made), made))
            return 1
        stale = []
        for name in made:
            with open(os.path.join(out, name), "rb") as a:
                fresh = a.read()
            try:
                with open(os.path.join(resources, name), "rb") as b:
                    shipped = b.read()
            except OSError:
                shipped = None
            if fresh != shipped:
                stale.append(name)
        for rel in TABLES:
            try:
                with open(os.path.join(tables, rel), "rb") as a:
                    fresh = a.read()
            except OSError:
                stale.append(rel + " (not made)")
                continue
            with open(os.path.join(REPO, rel), "rb") as b:
                if b.read() != fresh:
                    stale.append(rel)
        for name in stale:
            print("%s differs from what its source makes; run tools/screens/compose.py" % name)
        return 1 if stale else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().split("\n")[-1])
    sys.exit(main(sys.argv[1]))
