// Screen wipes. Every blank is written in attribute 0, black on black.
#include "shell/screen_transition.h"

#include <chrono>
#include <random>

#include "console/console.h"
#include "util/string_utils.h"

namespace {
// A wipe that blanks the page cell by cell ends with the page erased in black:
// some terminals (xterm with an outline font) leave a sliver where a glyph
// overhung into a cell that had been blanked before it, and the next screen
// sends no blank the page already shows. The erase takes every such trace away.
void EraseInBlack() {
  const std::uint8_t attr = CurrentAttribute();
  SetAttribute(0);
  ClearConsole();
  SetAttribute(attr);
}
}  // namespace

void WipeColumns() {
  // Two sweeps of vertical stripes: the even columns, then the odd ones.
  for (int parity : {0, 1}) {
    for (int k = 1; k <= 40; ++k) {
      for (int row = 1; row <= 25; ++row) {
        WriteAt(2 * k - parity, row, 0, " ");
        SleepMs(1);
      }
    }
  }
  EraseInBlack();
}

void WipeRows() {
  static const ShortStr blanks = RepeatChar(' ', 80);
  for (int row = 1; row <= 25; ++row) {
    if (row % 2 == 1) WriteAt(1, row, 0, blanks);
    SleepMs(30);
  }
  ClearConsole();
}

void WipeQuarters() {
  static const ShortStr blanks = RepeatChar(' ', 40);
  const struct { int column, first_row, last_row; } quarters[] = {{1, 1, 12}, {41, 13, 25}, {41, 1, 12}, {1, 13, 25}};
  for (int q = 0; q < 4; ++q) {
    if (q > 0) SleepMs(200);
    for (int row = quarters[q].first_row; row <= quarters[q].last_row; ++row)
      WriteAt(quarters[q].column, row, 0, blanks);
  }
  EraseInBlack();
}

void ScreenTransition() {
  std::mt19937 random(static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  switch (std::uniform_int_distribution<int>(0, 2)(random)) {
    case 0: WipeColumns(); break;
    case 1: WipeRows(); break;
    default: WipeQuarters(); break;
  }
}
