// Every built-in screen drawn through the magazine's own display into the
// screen mirror, with the same bytes fed to a terminal emulator, and checked
// against the rules the program relies on: the terminal and the mirror agree
// (nothing scrolls, nothing wraps), column 80 is never written, no blink, no
// stray "|", and the free areas and marks of each screen's layout.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "ansi/ansi_display.h"
#include "console/cp437.h"
#include "resource_fixture.h"
#include "screen_fixture.h"
#include "shell/resources.h"

using namespace resource_test;

namespace {

// Draws each built-in screen into the console mirror, feeds the bytes sent to the terminal into a
// libvterm emulator, and compares the two cell by cell. Each row of kContracts names a resource
// and the areas it must leave blank, as rectangles with both corners included and columns and rows
// counted from 1. Draw has to come before any look at the cells, since it marks the mirror as
// unwritten and fills both sides. Screens that are not built in are skipped, and the article
// headers go through a further test of their "!" marks.
struct TRect {
  int x1, y1, x2, y2;
};

struct TContract {
  const char* name;
  std::vector<TRect> free;  // areas the program draws into: blank on black
  bool header = false;      // the five "!" marks of an article header
};

// An empty list of areas still leaves a screen under the other rules, such as column 80 and
// blinking. {3, 24, 22, 24} covers 20 cells of row 24.
const TContract kContracts[] = {
    {"LOGO", {{3, 24, 22, 24}}},
    {"LOGO_ASC", {{3, 24, 22, 24}}},
    {"MENU", {{53, 10, 69, 16}}},
    {"MENU_ASC", {{53, 10, 69, 16}}},
    {"TUTORS", {{18, 14, 61, 20}, {40, 21, 41, 21}}},
    {"TUTORS_ASC", {{18, 14, 61, 20}, {40, 21, 41, 21}}},
    {"ARTICLES", {{18, 14, 61, 20}, {37, 21, 38, 21}}},
    {"ARTICLES_ASC", {{18, 14, 61, 20}, {37, 21, 38, 21}}},
    {"ARTICLE_HDR", {{1, 7, 79, 22}, {37, 23, 71, 23}}, true},
    {"ARTICLE_HDR_ASC", {{1, 7, 79, 22}, {37, 23, 71, 23}}, true},
    {"ABOUT", {{1, 5, 79, 22}, {37, 23, 71, 23}}},
    {"ABOUT_ASC", {{1, 5, 79, 22}, {37, 23, 71, 23}}},
    {"EDIT", {{1, 5, 79, 22}, {37, 23, 71, 23}}},
    {"EDIT_ASC", {{1, 5, 79, 22}, {37, 23, 71, 23}}},
    {"HELP", {}},
    {"TRACKS", {}},
    {"ANSI", {}},
    {"ANSI_ASC", {}},
    {"ARTICLE", {}},
};

// A mirror cell that nothing has written keeps this; the interpreter never
// writes a zero byte, so it cannot come from a screen.
constexpr TCharInfo kUnwritten{0xFF, '\0'};

bool Unwritten(int x, int y) { return CellChar(x, y) == '\0' && CellAttr(x, y) == 0xFF; }
// The mask takes the background and the blink bit; the foreground is ignored because a space does
// not show it. A space with 0x0E passes, one with 0x1E does not.
bool BlankOnBlack(int x, int y) { return Unwritten(x, y) || (CellChar(x, y) == ' ' && (CellAttr(x, y) & 0xF0) == 0); }

std::string At(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

class ScreenContract : public ScreenFixture, public ::testing::WithParamInterface<TContract> {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    dir_ = MakeTempDir();
    vt_ = vterm_new(25, 80);
    // Must agree with SetUtf8(true) in Draw, or characters beyond ASCII would be decoded wrongly.
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Static because libvterm keeps the pointer and calls through it after SetUp has returned.
    static VTermScreenCallbacks callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    // Called for a line pushed off the top of the screen; the user pointer leads to
    // scrolled_lines_, as a lambda used as a C callback cannot capture it.
    callbacks.sb_pushline = [](int, const VTermScreenCell*, void* user) {
      ++*static_cast<int*>(user);
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks, &scrolled_lines_);
    vterm_screen_reset(screen_, 1);
  }
  void TearDown() override {
    vterm_free(vt_);
    RemoveTree(dir_);
    ScreenFixture::TearDown();
  }

  // Draws the screen's bytes into a mirror of unwritten cells and the terminal.
  void Draw(std::string_view bytes) {
    const std::string path = dir_ + "/screen.ans";
    WriteWhole(path, std::string(bytes));
    ConOut->SetUtf8(true);
    SetAttribute(7);
    ClearConsole();
    // Done after ClearConsole, whose blanks would otherwise count as cells the screen wrote, and
    // before the drawing, so that what remains unwritten is known exactly.
    for (auto& row : ConOut->Cells.Rows)
      for (auto& cell : row.Cells) cell = kUnwritten;
    DisplayAnsiFile(ShortStr(path), 10000);
    // Pushes out what is still buffered, so that TerminalBytes holds the whole drawing.
    FlushConsole();
    const std::string sent = TerminalBytes();
    vterm_input_write(vt_, sent.data(), sent.size());
  }

  std::uint32_t TerminalGlyph(int x, int y) {
    VTermScreenCell cell{};
    // libvterm counts from 0 and takes the row first, so column 3 of row 24 is VTermPos{23, 2}.
    vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &cell);
    // An empty emulator cell holds 0 and counts as a space, to match the blank that an unwritten
    // mirror cell stands for.
    return cell.chars[0] == 0 ? ' ' : cell.chars[0];
  }

  std::string dir_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int scrolled_lines_ = 0;
};

TEST_P(ScreenContract, FileBytes) {
  const TContract& contract = GetParam();
  std::string_view bytes;
  if (!FindResource(contract.name, bytes)) GTEST_SKIP() << contract.name << " is not built in";
  // The two sequences are 4 and 6 bytes long, hence the 10.
  EXPECT_EQ(bytes.substr(0, 10), "\x1b[0m\x1b[1;1H") << "begins by resetting the colour and homing";
  const bool ascii = std::string_view(contract.name).ends_with("_ASC");
  if (ascii) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // ASSERT stops at the first bad byte instead of reporting every one after it.
      ASSERT_LT(static_cast<unsigned char>(bytes[i]), 128) << "byte " << i;
      ASSERT_NE(bytes[i], '\x1a') << "byte " << i;
    }
  } else {
    const std::size_t eof = bytes.find('\x1a');
    ASSERT_NE(eof, std::string_view::npos) << "byte 26 before the SAUCE record";
    ASSERT_GE(bytes.size() - eof - 1, 128u);
    // The record is taken from the end of the file and not from just behind byte 26, so other data
    // may stand between them.
    const std::string_view sauce = bytes.substr(bytes.size() - 128);
    EXPECT_EQ(sauce.substr(0, 7), "SAUCE00");
    const auto le16 = [&](std::size_t at) {
      // Low byte first: 0x50 0x00 gives 80.
      return static_cast<unsigned char>(sauce[at]) | (static_cast<unsigned char>(sauce[at + 1]) << 8);
    };
    EXPECT_EQ(le16(96), 80) << "SAUCE width";
    EXPECT_EQ(le16(98), 25) << "SAUCE height";
  }
}

TEST_P(ScreenContract, DrawnScreen) {
  const TContract& contract = GetParam();
  std::string_view bytes;
  if (!FindResource(contract.name, bytes)) GTEST_SKIP() << contract.name << " is not built in";
  Draw(bytes);

  EXPECT_EQ(scrolled_lines_, 0) << "the terminal scrolled";
  std::string disagree, column80, blink, pipes;
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      const bool unwritten = Unwritten(x, y);
      // An unwritten cell is compared as a space, so the terminal must show nothing there either.
      const std::uint32_t mirror = unwritten ? ' ' : Cp437ToUnicode(static_cast<std::uint8_t>(CellChar(x, y)));
      if (TerminalGlyph(x, y) != mirror && disagree.size() < 100) disagree += At(x, y);
      // The rules below concern cells the screen wrote; the comparison above covers the others
      // too.
      if (unwritten) continue;
      if (x == 80) column80 += At(x, y);
      // Bit 7 of the attribute is the blink bit.
      if (CellAttr(x, y) & 0x80) blink += At(x, y);
      if (CellChar(x, y) == '|') pipes += At(x, y);
    }
  }
  EXPECT_EQ(disagree, "") << "cells where the terminal and the mirror differ";
  EXPECT_EQ(column80, "") << "column 80 written";
  EXPECT_EQ(blink.substr(0, 100), "") << "blinking cells";
  EXPECT_EQ(pipes, "") << "a \"|\" that is not a colour code";
  VTermPos cursor{};
  // The emulator's position counts from 0, hence the + 1 in the comparisons. A difference means
  // that later output would land in different places.
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  EXPECT_EQ(cursor.col + 1, CursorColumn()) << "terminal and mirror cursor";
  EXPECT_EQ(cursor.row + 1, CursorRow()) << "terminal and mirror cursor";

  for (const TRect& area : contract.free) {
    std::string taken;
    for (int y = area.y1; y <= area.y2; ++y) {
      for (int x = area.x1; x <= area.x2; ++x) {
        // The marks at (1,7) and (79,22) lie inside the header's first free area, so these two
        // cells are let off there.
        const bool corner = contract.header && ((x == 1 && y == 7) || (x == 79 && y == 22));
        if (!corner && !BlankOnBlack(x, y) && taken.size() < 100) taken += At(x, y);
      }
    }
    EXPECT_EQ(taken, "") << "free area " << At(area.x1, area.y1) << "-" << At(area.x2, area.y2);
  }
}

// The article header screens: exactly five marks, three of them starting the
// labelled fields of rows 2 to 4, two the corners of the article window.
class HeaderMarks : public ScreenContract {};

// HeaderMarks is a suite of its own so that it can be instantiated with the header screens alone.
TEST_P(HeaderMarks, FiveMarksInTheirPlaces) {
  const TContract& contract = GetParam();
  std::string_view bytes;
  if (!FindResource(contract.name, bytes)) GTEST_SKIP() << contract.name << " is not built in";
  Draw(bytes);

  std::vector<std::pair<int, int>> marks;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      if (CellChar(x, y) == '!') marks.emplace_back(x, y);
  ASSERT_EQ(marks.size(), 5u);
  EXPECT_EQ(CellChar(1, 7), '!');
  EXPECT_EQ(CellChar(79, 22), '!');

  const std::pair<int, const char*> fields[] = {{2, "article"}, {3, "author"}, {4, "category"}};
  for (const auto& [row, label] : fields) {
    // Columns start at 1, so 0 can stand for no mark found.
    int mark = 0;
    for (const auto& [x, y] : marks)
      if (y == row) mark = x;
    ASSERT_NE(mark, 0) << "no field mark on row " << row;
    // Compares the four foreground bits with the three background bits, leaving blink out: 0x1F
    // gives 15 against 1 and is visible, 0x11 gives 1 against 1 and is not.
    EXPECT_NE(CellAttr(mark, row) & 0x0F, (CellAttr(mark, row) >> 4) & 0x07) << "the mark's colour is visible";
    // The field runs from behind its mark to column 79 and must be blank for the program's text.
    for (int x = mark + 1; x <= 79; ++x) EXPECT_TRUE(BlankOnBlack(x, row)) << "row " << row << " column " << x;
    std::string before = RowText(row, 1, mark - 1);
    // Lowered so that a label is found however the screen spells its capitals.
    for (char& ch : before) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(before.find(label), std::string::npos) << "row " << row << " labels its field";
  }
}

// GoogleTest accepts only letters, digits and underscores in these names, without duplicates, so a
// new row of kContracts must keep to that.
std::string ContractName(const ::testing::TestParamInfo<TContract>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(BuiltInScreens, ScreenContract, ::testing::ValuesIn(kContracts), ContractName);
std::vector<TContract> HeaderContracts() {
  std::vector<TContract> headers;
  // Filtering the table puts a new row with header set under the mark test without a second list
  // to maintain.
  for (const TContract& contract : kContracts)
    if (contract.header) headers.push_back(contract);
  return headers;
}

INSTANTIATE_TEST_SUITE_P(BuiltInScreens, HeaderMarks, ::testing::ValuesIn(HeaderContracts()), ContractName);

}  // namespace
