// Takes a picture of the magazine as a reader sees it: runs vesk on the 80x25
// terminal of the end-to-end harness, waits for the main menu and writes every
// cell (code page 437 glyph and PC colours) as an ANSI file, which ansilove draws
// to a PNG for the README.
// Usage: vesk_screenshot out.ans
#include <cstdio>
#include <fstream>
#include <string>

#include "harness.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s out.ans\n", argv[0]);
    return 2;
  }
  std::string dir = e2e::MakeTempDir("shot");
  int status = 1;
  {
    e2e::Options options;
    options.program_dir = dir;
    options.args = {"--silent", "--utf8"};
    e2e::Terminal term(options);
    int col = 0, row = 0;
    if (term.WaitFor([&] { return term.Find("e x i t", col, row) && col == 53; }, 30000)) {
      term.Pump(700);                            // let the highlight's wave settle for a moment
      static const char kDigits[] = "04261537";  // PC colour to SGR digit
      std::string out = "\x1b[0m";
      for (int y = 1; y <= 25; ++y) {
        int last = -1;
        for (int x = 1; x <= 80; ++x) {
          int attr = term.Attr(x, y);
          if (attr != last) {
            out += "\x1b[0;";
            if (attr & 0x08) out += "1;";
            out += std::string("3") + kDigits[attr & 7] + ";4" + kDigits[(attr >> 4) & 7] + "m";
            last = attr;
          }
          int glyph = term.Cp437(x, y);
          out.push_back(static_cast<char>(glyph < 32 ? ' ' : glyph));
        }
        // Rows of exactly 80 cells: the drawing wraps at column 80 by itself.
      }
      std::ofstream(argv[1], std::ios::binary) << out;
      status = 0;
    } else {
      std::fprintf(stderr, "the main menu did not appear\n");
    }
    term.Type("x");
    term.WaitExit(5000);
  }
  e2e::RemoveTree(dir);
  return status;
}
