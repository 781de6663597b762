// The terminal sessions' shared ground.
#include "page_fixture.h"

#include <signal.h>

#include <sstream>

namespace page {

// The spare rows are halved and rounded down, so an odd one goes below the page: 30 rows leave 5
// spare and put the top at row 3. A window of 25 rows or fewer gives 1, which cuts the page at the
// bottom and never at the top.
int TopOf(int rows) { return rows > 25 ? (rows - 25) / 2 + 1 : 1; }
int LeftOf(int cols) { return cols > 80 ? (cols - 80) / 2 + 1 : 1; }

bool AtMainMenu(Terminal& term, int timeout_ms) {
  return term.WaitFor(
      [&] {
        int col = 0, row = 0;
        // The text alone is not enough: it must start at page column 53, row 14, so a menu drawn
        // at the wrong place runs into the timeout.
        return term.Find("e x i t", col, row) && col == LeftOf(term.Cols()) + 52 && row == TopOf(term.Rows()) + 13;
      },
      timeout_ms);
}

std::string WindowAgainstMirror(const Terminal& term) {
  e2e::Mirror mirror = term.ReadMirror();
  if (!mirror.valid) return "no mirror was written";
  std::ostringstream why;
  // Sizes are compared before any cell, so a mirror painted for another window size is reported as
  // that and not as a cell difference.
  if (mirror.rows != term.Rows() || mirror.cols != term.Cols()) {
    why << "the run painted for " << mirror.cols << "x" << mirror.rows << ", the window is " << term.Cols() << "x"
        << term.Rows();
    return why.str();
  }
  const int top = TopOf(term.Rows());
  const int left = LeftOf(term.Cols());
  if (mirror.top != top || mirror.left != left) {
    why << "page at row " << mirror.top << " column " << mirror.left << ", expected " << top << "/" << left;
    return why.str();
  }
  for (int row = 1; row <= term.Rows(); ++row) {
    for (int col = 1; col <= term.Cols(); ++col) {
      // Undoes the page offset: in a 100x30 window top is 3 and left is 11, so window column 10
      // gives x = 0, which is surround. The on_page test also keeps the mirror's indexes in range.
      const int y = row - top + 1;
      const int x = col - left + 1;
      const bool on_page = y >= 1 && y <= 25 && x >= 1 && x <= 80;
      const std::uint8_t ch = on_page ? mirror.ch[y - 1][x - 1] : ' ';
      const std::uint8_t attr = on_page ? mirror.attr[y - 1][x - 1] : 0;
      if (!term.ShowsCell(col, row, ch, attr)) {
        why << "window cell " << col << "," << row << (on_page ? " (page " : " (surround") << (on_page ? x : 0)
            << (on_page ? "," : "") << (on_page ? std::to_string(y) : "") << "): mirror byte " << int(ch) << " in "
            << int(attr) << ", terminal U+" << std::hex << term.Glyph(col, row) << std::dec << " in "
            << term.Attr(col, row);
        return why.str();
      }
    }
  }
  return "";
}

// A failed ASSERT returns from this function only; the calling test goes on.
void ExpectWindowIsMirrorAroundARepaint(Terminal& term, const std::string& where) {
  term.Signal(SIGWINCH);
  ASSERT_TRUE(term.PumpUntil("\x1b[?2026h")) << where;
  EXPECT_EQ(WindowAgainstMirror(term), "") << where << ", as drawn\n" << term.ScreenText();
  ASSERT_TRUE(term.PumpUntil("\x1b[?2026l")) << where;
  EXPECT_EQ(WindowAgainstMirror(term), "") << where << ", repainted\n" << term.ScreenText();
}

void ExitFromViewer(Terminal& term) {
  term.Type(faults::key::Esc);
  ASSERT_TRUE(term.WaitForFind(faults::text::FirstArticle));
  term.Pump(300);  // the catalogue drawn; its bar waves
  term.Type("x");
}

std::vector<std::vector<std::string>> SgrParams(const std::string& bytes) {
  std::vector<std::vector<std::string>> all;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 2)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
    // Other sequences end here: in "\x1b[?2026h" the scan stops at the '?', which is no 'm'. One
    // cut off at the end of the bytes is skipped too.
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    std::vector<std::string> params;
    std::string list = bytes.substr(at + 2, end - at - 2);
    std::istringstream parts(list);
    for (std::string part; std::getline(parts, part, ';');) params.push_back(part);
    // getline yields no empty last part, so it is added here: "\x1b[m" gives one empty parameter,
    // and "1;" gives "1" and "".
    if (list.empty() || list.back() == ';') params.push_back("");
    all.push_back(params);
  }
  return all;
}

std::string WhileShown(const Terminal& term) {
  const std::string& out = term.Output();
  // Cutting at the first leave keeps whatever is written on the terminal's own screen afterwards
  // out of the result.
  std::size_t end = out.find("\x1b[?1049l");
  return end == std::string::npos ? out : out.substr(0, end);
}

}  // namespace page
