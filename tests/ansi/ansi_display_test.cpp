// The screen display: files drawn through the interpreter, pipe colour codes,
// the end-of-file byte, block boundaries, the pace and its keys, and WaitKey.
#include "ansi/ansi_display.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "ansi/ansi_interpreter.h"
#include "screen_fixture.h"

namespace {

class AnsiDisplayTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    char pattern[] = "/tmp/vesk-ansi-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    unlink(File().c_str());
    rmdir(dir_.c_str());
    ScreenFixture::TearDown();
  }
  std::string File() const { return dir_ + "/screen.ans"; }
  // Writes `bytes` as the screen file and draws it.
  void Display(const std::string& bytes, std::int32_t pace = 0, const std::string& slash_pace = "") {
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << bytes;
    DisplayAnsiFile(File(), pace, slash_pace);
  }
  std::size_t PauseCount() const { return static_cast<std::size_t>(std::count(Pauses().begin(), Pauses().end(), 6u)); }
  std::string dir_;
};

struct DrawCase {
  const char* name;
  std::string file;
  std::string row1;
  std::uint8_t start_attr;
  std::uint8_t last_attr;  // attribute of the last glyph drawn on row 1
};

TEST_F(AnsiDisplayTest, PipeCodesAndTheEndOfFile) {
  const DrawCase cases[] = {
      {"light grey keeps the background", "|07Hello", "Hello", 0x1E, 0x17},
      {"bright keeps background and blink", "|12Hi", "Hi", 0x9E, 0x9C},
      {"dark foreground drops bright and blink", "|04Hi", "Hi", 0x9E, 0x14},
      {"background keeps the foreground", "|20Hi", "Hi", 0x9E, 0x4E},
      {"|99 is text", "|99", "|99", 7, 7},
      {"|7x is text", "|7x", "|7x", 7, 7},
      {"|ab is text", "|ab", "|ab", 7, 7},
      {"|24 is text", "|24", "|24", 7, 7},
      {"a doubled pipe starts a code", "||07A", "|A", 0x1E, 0x17},
      {"pipe as last byte", "AB|", "AB|", 7, 7},
      {"pipe and one byte at the end", "AB|0", "AB|0", 7, 7},
      {"byte 26 ends the drawing",
       "AB\x1a"
       "CD",
       "AB", 7, 7},
      {"SAUCE after byte 26 is not drawn", "ART\x1aSAUCE00 title", "ART", 7, 7},
      // The pipe is expanded before the interpreter sees it: the ESC of the
      // expansion abandons the open sequence, whose "[" and rest become text.
      {"pipe code inside an open sequence", "\x1b[1|04;31mX", "[0;31m;31mX", 7, 7},
  };
  for (const DrawCase& c : cases) {
    ClearConsole();
    SetAttribute(c.start_attr);
    Display(c.file);
    const std::string shown = RowShown(1);
    EXPECT_EQ(shown, c.row1) << c.name;
    if (!shown.empty()) {
      EXPECT_EQ(CellAttr(static_cast<int>(shown.size()), 1), c.last_attr) << c.name;
    }
  }
}

TEST_F(AnsiDisplayTest, EmptyFileDrawsNothing) {
  MoveTo(10, 10);
  Display("");
  EXPECT_EQ(RowShown(10), "");
  EXPECT_EQ(CursorColumn(), 10);
  EXPECT_EQ(CursorRow(), 10);
}

TEST_F(AnsiDisplayTest, MissingFileGivesOneLine) {
  SetAttribute(0x1E);
  MoveTo(1, 4);
  DisplayAnsiFile("/no/such/folder/screen.ans", 30);
  EXPECT_EQ(RowShown(4), "File /no/such/folder/screen.ans not found.");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 5);
  EXPECT_EQ(RowShown(5), "");
  EXPECT_EQ(CurrentAttribute(), 0x1E);
  EXPECT_TRUE(Pauses().empty());
}

// Zero bytes draw nothing, so they move a pipe code to any place in a block.
TEST_F(AnsiDisplayTest, PipeCodesAcrossBlockBoundaries) {
  struct {
    int zeros;
    const char* tail;
    const char* row1;
  } cases[] = {
      {4095, "|07A", "A"},                        // "|" last byte of the first block
      {4094, "|07A", "A"},                        // "0" last byte of the first block
      {4093, "|07A", "A"},                        // the whole code in the first block
      {4095, "|ab", "|ab"},                       // the bytes put back come from the next block
      {4094, "|ab", "|ab"}, {8191, "|13B", "B"},  // the boundary of the second block
  };
  for (const auto& c : cases) {
    ClearConsole();
    SetAttribute(0x1E);
    Display(std::string(static_cast<std::size_t>(c.zeros), '\0') + c.tail);
    EXPECT_EQ(RowShown(1), c.row1) << c.zeros << " " << c.tail;
    if (std::string(c.row1) == "A") {
      EXPECT_EQ(CellAttr(1, 1), 0x17) << c.zeros;
    } else if (std::string(c.row1) == "B") {
      EXPECT_EQ(CellAttr(1, 1), 0x1D) << c.zeros;
    }
  }
}

TEST_F(AnsiDisplayTest, PausesComeEveryPaceBytesOfEachBlock) {
  struct {
    std::size_t size;
    std::int32_t pace;
    std::size_t pauses;
  } cases[] = {
      {8292, 1000, 8},  // 1000..4000 of two full blocks, none in the 100-byte third
      {8292, 4096, 2}, {8292, 4097, 0}, {8292, 0, 0},
      {8292, -5, 0},   {10, 1, 11},  // every byte, and the end-of-file byte that ends the loop
      {9, 3, 3},
  };
  for (const auto& c : cases) {
    Pauses().clear();
    Display(std::string(c.size, '\0'), c.pace);
    EXPECT_EQ(PauseCount(), c.pauses) << c.size << " bytes at pace " << c.pace;
    EXPECT_EQ(Pauses().size(), PauseCount()) << "only 6 ms pauses";
  }
}

TEST_F(AnsiDisplayTest, TheTwoBytesOfAPipeCodeAreNotCounted) {
  // Steps start at positions 1 ("|"), 4 ("A") and 5 ("B"): one pause, at 4.
  Display("|07AB", 2);
  EXPECT_EQ(PauseCount(), 1u);
}

struct KeyCase {
  const char* name;
  std::string keys;
  const char* argument;
  std::int32_t pace;
  std::size_t size;
  std::size_t pauses;
};

TEST_F(AnsiDisplayTest, KeysChangeThePaceWhileDrawing) {
  const KeyCase cases[] = {
      {"no key", "", "", 3, 12, 4},
      {"minus turns the pauses off", "-", "", 3, 12, 0},
      {"minus twice", "--", "", 4, 12, 1},  // pace 1 for one byte, then -2
      {"star sets 20", "*", "", 1, 60, 3},
      {"plus adds 3", "+", "", 1, 12, 3},
      {"slash takes the argument", "/", "5", 1, 20, 4},
      {"slash with no argument", "/", "", 1, 20, 0},
      {"slash with a word", "/", "fast", 1, 20, 0},
      {"other keys are dropped", "q", "", 3, 12, 4},
  };
  for (const KeyCase& c : cases) {
    Pauses().clear();
    if (!c.keys.empty()) PressKeys(c.keys);
    Display(std::string(c.size, '\0'), c.pace, c.argument);
    EXPECT_EQ(PauseCount(), c.pauses) << c.name;
  }
}

TEST_F(AnsiDisplayTest, EscapeStopsAfterTheByteOfItsStep) {
  PressKeys("\x1b");
  // A lone Escape is a key once its 10 ms are over; the drawing polls without waiting.
  ASSERT_TRUE(ConIn->KeyWithin(1000));
  Display("ABCDEF");
  EXPECT_EQ(RowShown(1), "A");
}

// A key pressed while the drawing pauses acts on the very next byte, as when
// the keyboard was asked at every byte: Esc in the second pause (at byte 6 of
// pace 3) lets byte 7 be drawn and no more.
TEST_F(AnsiDisplayTest, AKeyPressedDuringAPauseActsOnTheNextByte) {
  static int keyboard = -1;
  keyboard = key_pipe_[1];
  SleepHook = [](unsigned ms) {
    Pauses().push_back(ms);
    if (Pauses().size() == 2) {
      ASSERT_EQ(write(keyboard, "\x1b", 1), 1);
      ASSERT_TRUE(ConIn->KeyWithin(1000));  // a lone Escape is a key once its 10 ms are over
    }
  };
  Display("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 3);
  EXPECT_EQ(RowShown(1), "ABCDEFG");
  EXPECT_EQ(PauseCount(), 2u);
}

TEST_F(AnsiDisplayTest, KeysPressedDuringOneDisplayDoNotReachTheNext) {
  PressKeys("-");
  Display(std::string(12, '\0'), 3);
  Pauses().clear();
  Display(std::string(12, '\0'), 3);
  EXPECT_EQ(PauseCount(), 4u);
}

TEST_F(AnsiDisplayTest, WaitKeyAnswersTheKeyPressed) {
  PressKeys("k");
  EXPECT_EQ(WaitKey(), 'k');
}

class PipeCodeEffect : public ScreenFixture {};

TEST_F(PipeCodeEffect, EveryCodeFromEveryAttribute) {
  for (int code = 0; code <= 23; ++code) {
    for (int attr = 0; attr < 256; ++attr) {
      SetAttribute(static_cast<std::uint8_t>(attr));
      TAnsiState state;
      AnsiReset(state);
      AnsiFeedText(state, PipeCodeToAnsi(code));
      int expected;
      if (code < 8) {
        expected = (attr & 0x70) | code;  // bright and blink off, background kept
      } else if (code < 16) {
        expected = (attr & 0xF0) | code;  // bright on, background and blink kept
      } else {
        expected = (attr & 0x0F) | ((code - 16) << 4);  // foreground kept, blink off
      }
      ASSERT_EQ(CurrentAttribute(), expected) << "code " << code << " from " << attr;
    }
  }
}

TEST_F(PipeCodeEffect, TextsOfTheCodes) {
  SetAttribute(0x4E);  // red background
  EXPECT_EQ(PipeCodeToAnsi(7), "\x1b[0;37m\x1b[41m");
  EXPECT_EQ(PipeCodeToAnsi(0), "\x1b[0;30m\x1b[41m");
  EXPECT_EQ(PipeCodeToAnsi(12), "\x1b[1;31m");
  EXPECT_EQ(PipeCodeToAnsi(17), "\x1b[44m");
  EXPECT_EQ(PipeCodeToAnsi(23), "\x1b[47m");
}

}  // namespace
