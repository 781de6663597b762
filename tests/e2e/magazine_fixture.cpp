// Shared steps of the magazine's end-to-end tests.
#include "magazine_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "ansi/ansi_display.h"
#include "console/console.h"

namespace e2e {

std::string ResourceDir() { return VESK_RESOURCE_DIR; }

// Draws the file in this process, not in a terminal session: the global console objects, input
// descriptor and sleep hook are swapped for the draw and put back afterwards. Marks come back row
// by row, left to right, counted from 1.
std::vector<Mark> HeaderMarks(const std::string& screen_file) {
  int quiet = open("/dev/null", O_WRONLY);
  auto* saved_out = ConOut;
  auto* saved_in = ConIn;
  ConOut = new TOutput(false, quiet);
  ConIn = new TInput();
  int no_keys = open("/dev/null", O_RDONLY);
  int saved_fd = InputDescriptor();
  SetInputDescriptor(no_keys);
  auto* saved_sleep = SleepHook;
  // Pauses that go through the hook take no time here.
  SleepHook = [](unsigned) {};
  DisplayAnsiFile(screen_file.c_str(), 10000);
  std::vector<Mark> marks;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      if (CellChar(x, y) == '!') marks.push_back({x, y});
  delete ConOut;
  delete ConIn;
  ConOut = saved_out;
  ConIn = saved_in;
  SleepHook = saved_sleep;
  SetInputDescriptor(saved_fd);
  close(quiet);
  close(no_keys);
  return marks;
}

// Entry `index` stands on row 10 + index. Columns 53 and 55 hold its first two spaced letters: for
// "e x i t", entry 4 on row 14, the "e" and the "x".
bool MagazineTest::MenuHighlighted(int index) const {
  // The highlighted entry is white on black; the others are dark or light grey.
  return term_->Attr(53, 10 + index) == 0x0F && term_->Attr(55, 10 + index) == 0x0F;
}

bool MagazineTest::AtMainMenu(int highlighted, int timeout_ms) {
  return term_->WaitFor(
      [&] {
        int col = 0, row = 0;
        if (!term_->Find("e x i t", col, row) || col != 53 || row != 14) return false;
        // A negative value accepts the menu whichever entry is lit.
        return highlighted < 0 || MenuHighlighted(highlighted);
      },
      timeout_ms);
}

bool MagazineTest::OpenTheNews() {
  // Entry 0 must be lit, so that one Down lands on entry 1.
  if (!AtMainMenu(0)) return false;
  Type(key::Down + key::Enter);
  if (!Wait("da news")) return false;
  Type(key::Enter);
  return Wait("news from the scene");
}

}  // namespace e2e
