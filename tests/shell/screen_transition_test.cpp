/*
 * Runs three screen wipes over a console filled with '#' and checks that the cells end up blank
 * and that the pauses are as expected. SleepHook points at a recorder during each test, so the
 * pauses are counted without being waited for.
 */
#include "shell/screen_transition.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "console_fixture.h"

namespace {
std::vector<unsigned> g_sleeps;
void RecordSleep(unsigned milliseconds) { g_sleeps.push_back(milliseconds); }

class WipeTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    for (int y = 1; y <= 25; ++y) WriteAt(1, y, 0x1F, ShortStr(std::string(80, '#')));
    // The list is global and would otherwise still hold the pauses of the test before.
    g_sleeps.clear();
    SleepHook = RecordSleep;
  }
  void TearDown() override {
    SleepHook = [](unsigned) {};
    ConsoleFixture::TearDown();
  }
  // A blank still counts as left when its background bits (0x70) are set; its foreground colour
  // does not matter.
  int CellsLeft() {
    int left = 0;
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x)
        if (CellChar(x, y) != ' ' || (CellAttr(x, y) & 0x70) != 0) ++left;
    return left;
  }
  unsigned SleptMs() { return std::accumulate(g_sleeps.begin(), g_sleeps.end(), 0u); }
};
}  // namespace

TEST_F(WipeTest, ColumnsBlankEveryCellOneMillisecondEach) {
  WipeColumns();
  EXPECT_EQ(CellsLeft(), 0);
  EXPECT_EQ(g_sleeps.size(), 2000u);
  EXPECT_EQ(SleptMs(), 2000u);
  EXPECT_EQ(CellAttr(80, 25), 0);
}

TEST_F(WipeTest, RowsBlankTheOddRowsThenClear) {
  WipeRows();
  EXPECT_EQ(CellsLeft(), 0);
  // The parentheses matter: they make 25 pauses of 30 ms, while braces would make the two values
  // 25 and 30.
  EXPECT_EQ(g_sleeps, std::vector<unsigned>(25, 30));
}

TEST_F(WipeTest, QuartersCoverTheScreenWithThreePauses) {
  WipeQuarters();
  EXPECT_EQ(CellsLeft(), 0);
  EXPECT_EQ(CellAttr(40, 12), 0);
  EXPECT_EQ(CellAttr(41, 13), 0);
  EXPECT_EQ(g_sleeps, (std::vector<unsigned>{200, 200, 200}));
}
