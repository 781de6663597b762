/*
 * Drives the console's free functions through a fixture: tests write text, move the cursor or set
 * the attribute, then read the result back from the cells or from the raw bytes drained out of the
 * output pipe. Many texts carry codes that begin with "|" and change the colour, move the cursor,
 * pause or save the screen. Keys for a pausing code are typed before the write, because the write
 * itself reads them. Writers take the column before the row but RowText takes the row first, both
 * counted from 1.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_fixture.h"

using Facade = ConsoleFixture;

namespace {
// Outlives a single test, so a test that checks the pauses has to empty it first.
std::vector<unsigned> g_sleeps;
void RecordSleep(unsigned milliseconds) { g_sleeps.push_back(milliseconds); }
}  // namespace

TEST_F(Facade, ColourCodeInsideTextPutsAttributeAndCursorBack) {
  MoveTo(30, 10);
  SetAttribute(0x4E);
  // 31 is 0x1F; code 07 replaces only the foreground, which gives 0x17, or 23.
  WriteCodedAt(1, 1, 31, "|07Hi");
  EXPECT_EQ(RowText(1, 1, 2), "Hi");
  EXPECT_EQ(CellAttr(1, 1), 23);
  EXPECT_EQ(CurrentAttribute(), 0x4E);
  EXPECT_EQ(CursorColumn(), 30);
  EXPECT_EQ(CursorRow(), 10);
}

// Codes below 16 set the foreground, those from 16 on the background: 24 - 16 = 8 turns 7 into
// 0x87, and 35 - 32 = 3 turns 0x0C into 0x3C.
TEST_F(Facade, ColourCodeArithmetic) {
  const struct {
    std::uint8_t start;
    const char* text;
    std::uint8_t attr;  // of the "X" after the code
  } cases[] = {
      {0x97, "|15X", 31},                                                // the bright background bit is lost
      {7, "|24X", 0x87},                                                 // background 8: blink on black
      {7, "|$FX", 15},                                                   // "$F" reads as 15
      {0x10, "| 5X", 0x15},                                              // " 5" reads as 5
      {0x1E, "|00X", 0x10}, {0x1E, "|17X", 0x1E}, {0x0C, "|35X", 0x3C},  // from 32 on the backgrounds start again
  };
  for (const auto& c : cases) {
    ClearConsole();
    WriteCodedAt(1, 2, c.start, c.text);
    EXPECT_EQ(CellChar(1, 2), 'X') << c.text;
    EXPECT_EQ(CellAttr(1, 2), c.attr) << c.text;
  }
}

// In "x||07y" the first bar starts no code and is shown; the second begins "|07", which vanishes.
TEST_F(Facade, TextsThatAreNoCodes) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"|--", "|--"},   {"|ab", "|ab"}, {"|QQ", "|QQ"},  {"|BZ", ""},       {"|X!", ""},
      {"a|XXb", "a b"}, {"|PI", "|"},   {"|OS", "Unix"}, {"x||07y", "x|y"},
  };
  for (const auto& c : cases) {
    ClearConsole();
    WriteCodedAt(1, 3, 7, c.text);
    std::string shown = RowText(3);
    EXPECT_EQ(shown.substr(0, std::string(c.shown).size()), c.shown) << c.text;
    // Three blanks after the expected text show that no part of the code was written behind it.
    EXPECT_EQ(shown.substr(std::string(c.shown).size(), 3), "   ") << c.text;
  }
}

TEST_F(Facade, ClearScreenCodeContinuesAtTheTopLeft) {
  WriteAt(1, 1, 7, "old");
  MoveTo(40, 12);
  WriteCodedAt(10, 5, 7, "ab|CLcd");
  EXPECT_EQ(CellChar(10, 5), ' ');
  EXPECT_EQ(RowText(1, 1, 3), "cd ");
  EXPECT_EQ(CursorColumn(), 40);
  EXPECT_EQ(CursorRow(), 12);
}

TEST_F(Facade, CursorScreenCodes) {
  WriteCodedAt(5, 5, 7, "|[Ca");
  EXPECT_EQ(CellChar(40, 5), 'a');
  // From column 1, "b" lands in 1, "c" in 3, "d" in 4 one row down and "e" in 5 back on row 6; "f"
  // then overwrites "b".
  WriteCodedAt(1, 6, 7, "|[Lb|[Rc|[Dd|[Ue|[Sf");
  EXPECT_EQ(CellChar(1, 6), 'f');  // "[L" in column 1 stays there, "[S" goes back to it
  EXPECT_EQ(CellChar(3, 6), 'c');
  EXPECT_EQ(CellChar(4, 7), 'd');
  EXPECT_EQ(CellChar(5, 6), 'e');
}

TEST_F(Facade, PauseCodesUseSleep) {
  g_sleeps.clear();
  SleepHook = RecordSleep;
  WriteCodedAt(1, 1, 7, "|DE|DM|DS");
  // Leaves a hook that does nothing, so later pauses are neither recorded nor slept through.
  SleepHook = [](unsigned) {};
  EXPECT_EQ(g_sleeps, (std::vector<unsigned>{500, 70, 1000}));
}

TEST_F(Facade, DateAndTimeCodes) {
  WriteCodedAt(1, 1, 7, "|TD |TT");
  // Ten characters of date, a blank and five of time make 16; only the form is checked, as the
  // values follow the clock.
  std::string shown = RowText(1, 1, 16);
  ASSERT_EQ(shown[2], '/');
  EXPECT_EQ(shown[5], '/');
  EXPECT_EQ(shown[13], ':');
  for (int i : {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15}) EXPECT_TRUE(isdigit(shown[i])) << shown;
}

TEST_F(Facade, SaveAndRestoreScreenCodes) {
  WriteAt(1, 1, 0x1F, "keep");
  WriteCodedAt(1, 2, 7, "|SS|CLgone|RS");
  EXPECT_EQ(RowText(1, 1, 4), "keep");
  EXPECT_EQ(CellAttr(1, 1), 0x1F);
}

TEST_F(Facade, PauseCodeReadsOneKeyAndLeavesTheScanCode) {
  // The Up key arrives as 0 and then 72. The pause takes only the 0, so the next GetKey returns
  // 72.
  Type("\x1b[A");
  WriteCodedAt(1, 1, 7, "|PA");
  EXPECT_EQ(GetKey(), 72);
  Type("z");
  ClearConsole();
  WriteCodedAt(1, 1, 7, "|PM");
  EXPECT_EQ(RowText(1, 1, 26), "Press a Key to continue...");
  EXPECT_FALSE(KeyReady());
}

TEST_F(Facade, PlainCodedWriterKnowsColoursOnly) {
  MoveTo(1, 4);
  SetAttribute(7);
  WriteCoded("|12a|&5b|CLc|1");
  EXPECT_EQ(RowText(4, 1, 9), "a|&5b|CLc");
  EXPECT_EQ(CellAttr(1, 4), 12);
  EXPECT_EQ(CellAttr(2, 4), 12);
  // Unlike WriteCodedAt, this writer leaves the last colour set.
  EXPECT_EQ(CurrentAttribute(), 1);  // a text ending in "|1" sets foreground 1
}

TEST_F(Facade, ForegroundAndBackgroundInTwoSteps) {
  SetAttribute(23);
  FlushConsole();
  // Empties the pipe of the bytes for 23, so that the next Drain shows only what SetForeground
  // caused.
  Drain();
  SetForeground(14);
  EXPECT_EQ(CurrentAttribute(), 30);
  FlushConsole();
  EXPECT_EQ(Drain(), "\x1b[30;44m\x1b[1;33;44m");  // first to 16, then to 30
  SetBackground(4);
  EXPECT_EQ(CurrentAttribute(), 0x4E);
  SetAttribute(7);
  BrightForeground();
  EXPECT_EQ(CurrentAttribute(), 15);
}

TEST_F(Facade, CellsOffTheScreenReadAsBlanks) {
  WriteAt(1, 1, 7, "#");
  EXPECT_EQ(CellChar(0, 1), ' ');
  EXPECT_EQ(CellChar(81, 1), ' ');
  EXPECT_EQ(CellChar(1, 26), ' ');
  EXPECT_EQ(CellChar(1, 1), '#');
  MoveTo(7, 9);
  MoveToRow(CursorRow() + 1);
  EXPECT_EQ(CursorColumn(), 7);
  EXPECT_EQ(CursorRow(), 10);
}

// The reset names the current attribute in full and leaves mirror and cursor
// alone: its bytes act on the terminal, they are not cells.
TEST_F(Facade, ResetTerminalSetsTheCharacterSetForRawOutputOnly) {
  ClearConsole();
  SetAttribute(0x1E);
  Drain();
  ResetTerminal();
  EXPECT_EQ(Drain(), "\x1b[1;33;44m\x1b(U\x1b[0;1;33;44m");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CellChar(1, 1), ' ');
  EXPECT_EQ(CurrentAttribute(), 0x1E);
  ConOut->SetUtf8(true);
  ResetTerminal();
  // In UTF-8 mode the character set sequence is left out, and bright yellow is 93 instead of 1
  // with 33.
  EXPECT_EQ(Drain(), "\x1b[0;93;44m");
}

TEST_F(Facade, PausePromptAfterInit) { EXPECT_EQ(PausePrompt, "Press a Key to continue..."); }
