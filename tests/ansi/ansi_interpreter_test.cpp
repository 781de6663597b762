// The interpreter drawn through the real output device: renditions, cursor
// moves, tabs, line feeds, the cursor report and the bytes it swallows.
#include "ansi/ansi_interpreter.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <type_traits>

#include "screen_fixture.h"

namespace {

class AnsiInterpreterTest : public ScreenFixture {
 protected:
  void Feed(const std::string& bytes) {
    for (char ch : bytes) AnsiFeedChar(state_, static_cast<std::uint8_t>(ch));
  }
  TAnsiState state_;
};

struct RenditionCase {
  std::uint8_t start;
  const char* input;
  std::uint8_t expected;
};

TEST_F(AnsiInterpreterTest, RenditionChangesTheConsoleAttribute) {
  const RenditionCase cases[] = {
      {30, "\x1b[m", 7},
      {30, "\x1b[0m", 7},
      {7, "\x1b[1;33;44m", 30},            // bright yellow on blue
      {7, "\x1b[5m\x1b[41m", 71},          // a background clears blink
      {30, "\x1b[7m", 97},                 // reverse drops bright: blue on brown
      {0x9E, "\x1b[7m", 0xE1},             // reverse keeps blink
      {0x9E, "\x1b[32m", 0x9A},            // foreground: bright, background, blink kept
      {0x9E, "\x1b[44m", 0x1E},            // background: foreground kept, blink cleared
      {7, "\x1b[2;4;22;38;39;48;49m", 7},  // numbers outside the subset change nothing
      {30, "\x1b[;1m", 15},                // an empty first parameter is 0
      {7, "\x1b[1;m", 15},                 // a trailing separator adds nothing
      {7, "\x1b[?1m", 15},                 // "?" separates like ";"
      {14, "\x1b[99999999999m", 14},       // too large to be any rendition
      {7, "\x1b[31;1;42m", 0x2C},          // bright red on green, in any order
  };
  for (const RenditionCase& c : cases) {
    SetAttribute(c.start);
    AnsiReset(state_);
    Feed(c.input);
    EXPECT_EQ(CurrentAttribute(), c.expected) << "from " << int(c.start) << " with " << c.input + 1;
  }
}

TEST_F(AnsiInterpreterTest, TextTakesTheAttributeOfTheSequenceBeforeIt) {
  Feed("A\x1b[1;31mB\x1b[0;44mC");
  EXPECT_EQ(RowText(1, 1, 3), "ABC");
  EXPECT_EQ(CellAttr(1, 1), 7);
  EXPECT_EQ(CellAttr(2, 1), 12);
  EXPECT_EQ(CellAttr(3, 1), 0x17);
  // The terminal is told of each change before the glyph it colours.
  const std::string bytes = TerminalBytes();
  const std::size_t b = bytes.find('B');
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(bytes.find('A'), bytes.find("\x1b[", bytes.find('A')));
  EXPECT_LT(bytes.find("\x1b[", bytes.find('A')), b);
}

struct CursorCase {
  int col, row;
  const char* input;
  int expected_col, expected_row;
};

TEST_F(AnsiInterpreterTest, CursorMovesStayOnTheScreen) {
  const CursorCase cases[] = {
      {1, 1, "\x1b[10;20H", 20, 10},
      {30, 12, "\x1b[H", 1, 1},
      {30, 12, "\x1b[;5H", 5, 1},
      {30, 12, "\x1b[0;0f", 1, 1},
      {1, 1, "\x1b[30;99f", 80, 25},
      {1, 1, "\x1b[7;99999999999H", 80, 7},
      {10, 5, "\x1b[99C", 80, 5},
      {10, 5, "\x1b[99D", 1, 5},
      {10, 5, "\x1b[255B", 10, 25},
      {10, 5, "\x1b[A", 10, 4},
      {10, 5, "\x1b[0A", 10, 4},
      {10, 5, "\x1b[3A", 10, 2},
      {10, 5, "\x1b[9A", 10, 1},
      {10, 5, "\x1b[2B", 10, 7},
      {10, 5, "\x1b[C", 11, 5},
      {10, 5, "\x1b[2E", 1, 7},
      {10, 5, "\x1b[99E", 1, 25},
      {10, 5, "\x1b[5G", 1, 5},  // always column 1
      {10, 5, "\x1b[99999999999C", 80, 5},
      {1, 3, "\t", 9, 3},
      {75, 3, "\t", 80, 3},     // eight columns on, stopped at the edge
      {10, 5, "\x1b[u", 1, 1},  // nothing saved yet
      {10, 5, "\x1b[s\x1b[20;70H\x1b[u", 10, 5},
  };
  for (const CursorCase& c : cases) {
    state_ = TAnsiState();
    AnsiReset(state_);
    MoveTo(c.col, c.row);
    Feed(c.input);
    EXPECT_EQ(CursorColumn(), c.expected_col) << c.input;
    EXPECT_EQ(CursorRow(), c.expected_row) << c.input;
  }
}

struct TextCase {
  const char* name;
  std::string input;
  std::string row1, row2;
  int col, row;  // cursor afterwards
};

TEST_F(AnsiInterpreterTest, TextLineFeedsAndSwallowedBytes) {
  const TextCase cases[] = {
      {"lone line feed starts a line", "AB\nC", "AB", "C", 2, 2},
      {"CR LF is one new line", "AB\r\nC", "AB", "C", 2, 2},
      {"carriage return alone", "ABC\rX", "XBC", "", 2, 1},
      {"shift out and in", "\x0e\x0f", "XX", "", 3, 1},
      {"nul is ignored", std::string("A\0B", 3), "AB", "", 3, 1},
      {"ESC ( U shows U", "\x1b(U", "U", "", 2, 1},
      {"ESC ESC [ shows [", "\x1b\x1b[", "[", "", 2, 1},
      {"unknown sequences vanish", "A\x1b[?7hB\x1b[?25lC\x1b[0cD\x1b[2;3rE", "ABCDE", "", 6, 1},
      {"CR inside a sequence is lost but counts", "AB\x1b[12\r\nC", "AB", "  C", 4, 2},
      {"LF inside a sequence is lost", "AB\x1b[1\nC", "ABC", "", 4, 1},
      {"code page 437 glyphs", "\xdb\xb1\xfe", "\xdb\xb1\xfe", "", 4, 1},
      {"form feed clears",
       "AB\x0c"
       "C",
       "C", "", 2, 1},
      {"erase display whatever the parameter", "AB\nCD\x1b[0JE", "E", "", 2, 1},
  };
  for (const TextCase& c : cases) {
    ClearConsole();
    state_ = TAnsiState();
    Feed(c.input);
    EXPECT_EQ(RowShown(1), c.row1) << c.name;
    EXPECT_EQ(RowShown(2), c.row2) << c.name;
    EXPECT_EQ(CursorColumn(), c.col) << c.name;
    EXPECT_EQ(CursorRow(), c.row) << c.name;
  }
}

TEST_F(AnsiInterpreterTest, EraseLineBlanksUpToColumn79InTheCurrentAttribute) {
  Feed(std::string(79, 'x'));
  MoveTo(80, 1);
  Feed("y");  // column 80 written by hand; the cursor wraps to row 2
  MoveTo(5, 1);
  SetAttribute(0x1E);
  Feed("\x1b[K");
  EXPECT_EQ(RowText(1), "xxxx" + std::string(75, ' ') + "y");
  EXPECT_EQ(CellAttr(5, 1), 0x1E);
  EXPECT_EQ(CellAttr(79, 1), 0x1E);
  EXPECT_EQ(CellAttr(80, 1), 7);
  EXPECT_EQ(CursorColumn(), 80);
  EXPECT_EQ(CursorRow(), 1);

  // At column 80 nothing is written and nothing moves.
  Feed("\x1b[K");
  EXPECT_EQ(CellChar(80, 1), 'y');
  EXPECT_EQ(CursorColumn(), 80);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(AnsiInterpreterTest, CursorReportIsWrittenAsText) {
  MoveTo(7, 3);
  TerminalBytes();
  Feed("\x1b[6n");
  EXPECT_EQ(RowText(3, 7, 12), "\x1b[3;7R");
  EXPECT_EQ(CursorColumn(), 13);
  // The terminal shows what the mirror holds, the escape byte as a blank: a
  // control byte sent on would act on the terminal instead of showing.
  EXPECT_NE(TerminalBytes().find(" [3;7R"), std::string::npos);
}

TEST_F(AnsiInterpreterTest, FeedTextWritesLineFeedsPlainAndLeavesPrevByte) {
  MoveTo(5, 2);
  AnsiFeedText(state_, "A\nB");
  EXPECT_EQ(CellChar(5, 2), 'A');
  EXPECT_EQ(CellChar(6, 3), 'B');  // down one row, no return to column 1
  EXPECT_EQ(state_.PrevByte, 0);

  // A carriage return fed before the text still counts as the previous byte.
  MoveTo(10, 5);
  AnsiFeedChar(state_, '\r');
  AnsiFeedText(state_, "\x1b[1mZ");
  AnsiFeedChar(state_, '\n');
  EXPECT_EQ(CellChar(1, 5), 'Z');
  EXPECT_EQ(CellAttr(1, 5), 15);
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 6);
}

TEST_F(AnsiInterpreterTest, ResetKeepsTheSavedCursorAndDropsAnOpenSequence) {
  MoveTo(33, 9);
  Feed("\x1b[s\x1b[12");
  AnsiReset(state_);
  Feed("3H\x1b[u");  // the "3H" is text now, then the saved place
  EXPECT_EQ(RowText(9, 33, 34), "3H");
  EXPECT_EQ(CursorColumn(), 33);
  EXPECT_EQ(CursorRow(), 9);
}

TEST_F(AnsiInterpreterTest, MegabytesOfParametersKeepTheStateSmall) {
  static_assert(std::is_trivially_copyable_v<TAnsiState>, "the state owns no growing storage");
  SetAttribute(7);
  std::string bytes = "\x1b[1;";
  while (bytes.size() < 4u << 20) bytes += "0;";
  Feed(bytes + "44mA");
  // The first sixteen numbers count: bright, then fifteen resets.
  EXPECT_EQ(CurrentAttribute(), 7);
  EXPECT_EQ(RowText(1, 1, 1), "A");
  Feed("\x1b[" + std::string(3u << 20, '7') + "C");
  EXPECT_EQ(CursorColumn(), 80) << "a huge count saturates";
}

}  // namespace
