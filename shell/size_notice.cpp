// The small-window notice.
#include "shell/size_notice.h"

#include <string>

#include "console/console.h"

namespace {

constexpr int kCheckMs = 50;

void DrawNotice(int rows, int cols) {
  const std::string lines[] = {
      "your window is " + std::to_string(cols) + "x" + std::to_string(rows),
      "the page is 80x25",
      "",
      "enlarge the window,",
      "or press a key to read on",
      "with the edge cut",
  };
  constexpr int kLines = sizeof lines / sizeof lines[0];
  // Centred in the part of the page that the window shows.
  int shown_rows = rows < 25 ? rows : 25;
  int shown_cols = cols < 80 ? cols : 80;
  SetAttribute(7);
  ClearConsole();
  int top = shown_rows > kLines ? (shown_rows - kLines) / 2 + 1 : 1;
  for (int i = 0; i < kLines; ++i) {
    int width = static_cast<int>(lines[i].size());
    int left = shown_cols > width ? (shown_cols - width) / 2 + 1 : 1;
    if (!lines[i].empty()) WriteAt(left, top + i, i < 2 ? 15 : 7, ShortStr(lines[i]));
  }
}

}  // namespace

void WaitForWholePage() {
  if (!ConOut->IsTerminal() || ConOut->WholePageShown()) return;
  int rows = 0, cols = 0;
  while (!ConOut->WholePageShown()) {
    if (rows != ConOut->WindowRows() || cols != ConOut->WindowCols()) {
      rows = ConOut->WindowRows();
      cols = ConOut->WindowCols();
      DrawNotice(rows, cols);
    }
    if (KeyReady()) {
      // A cursor or function key is two key codes: both are read.
      if (GetKey() == 0) GetKey();
      break;
    }
    SleepMs(kCheckMs);  // a resize is taken in here
  }
  ClearConsole();
}
