// The lightbar driven by key bytes through the keyboard pipe; what it drew is
// read back from the screen mirror.
#include "widgets/lightbar.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tests/widgets/widget_fixture.h"

namespace {

constexpr int kX = 5;
constexpr int kY = 3;
constexpr int kWidth = 12;
constexpr int kHeight = 7;
constexpr std::uint8_t kHiAttr = 0x70;  // "|23|00" from 7: black on light grey
constexpr std::uint8_t kLoAttr = 0x07;  // "|07|16"

std::string ItemName(int i) { return "item " + std::to_string(i / 10) + std::to_string(i % 10); }

struct Calls {
  std::vector<std::pair<int, int>> keys;  // (key, index) given to OnKey
  std::vector<int> selected;
  std::vector<int> highlighted;
};
Calls calls;

class LightbarTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    calls = Calls();
  }
  void Fill(int count) {
    for (int i = 0; i < count; ++i) bar.AddItem(ItemName(i));
  }
  std::int32_t RunWith(const std::string& keys, std::int32_t start = 0) {
    Type(keys);
    return bar.Run(kX, kY, kWidth, kHeight, start);
  }
  // The item shown on window row r (0-based), or "" for a blank row.
  std::string ShownOn(int r) {
    std::string text = RowText(kY + r, kX, kX + kWidth - 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  int HighlightedRow() {
    int found = -1;
    for (int r = 0; r < kHeight; ++r)
      if (CellAttr(kX + 1, kY + r) == kHiAttr) {
        EXPECT_EQ(found, -1) << "two rows highlighted";
        found = r;
      }
    return found;
  }

  TBar bar;
};

TEST_F(LightbarTest, DrawsTheWindowWithTheHighlightPaddedToTheWidth) {
  FillScreen();
  Fill(10);
  EXPECT_EQ(RunWith(Keys::Escape), BarResult::Escape);
  for (int r = 0; r < kHeight; ++r) {
    EXPECT_EQ(RowText(kY + r, kX, kX + kWidth - 1), ItemName(r) + std::string(kWidth - 7, ' ')) << "row " << r;
    std::uint8_t attr = r == 0 ? kHiAttr : kLoAttr;
    EXPECT_EQ(RowAttrs(kY + r, kX, kX + kWidth - 1), std::vector<int>(kWidth, attr)) << "row " << r;
    EXPECT_EQ(CellChar(kX - 1, kY + r), 'Z');
    EXPECT_EQ(CellChar(kX + kWidth, kY + r), 'Z');
  }
  EXPECT_EQ(CellChar(kX, kY - 1), 'Z');
  EXPECT_EQ(CellChar(kX, kY + kHeight), 'Z');
}

TEST_F(LightbarTest, PipeCodesInAnItemDoNotTakeColumnsOfTheField) {
  FillScreen();
  bar.AddItem("|14Hi");
  RunWith(Keys::Escape);
  EXPECT_EQ(RowText(kY, kX, kX + kWidth), "Hi" + std::string(kWidth - 2, ' ') + "Z");
  EXPECT_EQ(CellAttr(kX, kY), (kHiAttr & 0x70) + 14);
}

TEST_F(LightbarTest, APipeThatIsNoColourCodeTakesItsColumns) {
  FillScreen();
  bar.AddItem("|abHi");  // shown as written: five columns
  bar.AddItem("|99Hi");  // the writer takes any number as a colour: two columns
  bar.AddItem("Hi|1");   // the padding follows, so "|1 " is text: four columns
  RunWith(Keys::Escape);
  EXPECT_EQ(RowText(kY, kX, kX + kWidth), "|abHi" + std::string(kWidth - 5, ' ') + "Z");
  EXPECT_EQ(RowText(kY + 1, kX, kX + kWidth), "Hi" + std::string(kWidth - 2, ' ') + "Z");
  EXPECT_EQ(RowText(kY + 2, kX, kX + kWidth), "Hi|1" + std::string(kWidth - 4, ' ') + "Z");
}

struct StartCase {
  int count;
  int start;
  int top;
  int current;
};

TEST_F(LightbarTest, StartPlacesTheWindow) {
  const StartCase cases[] = {
      {10, 0, 0, 0},  {10, 2, 2, 2}, {10, 8, 3, 8},  // inside the last page: the window ends at the last item
      {10, 10, 0, 0},                                // past the last index: item 0 on the first row
      {10, 99, 0, 0}, {4, 3, 0, 3},                  // a list shorter than the window never scrolls
  };
  for (const StartCase& c : cases) {
    TBar one;
    for (int i = 0; i < c.count; ++i) one.AddItem(ItemName(i));
    Type(Keys::Escape);
    one.Run(kX, kY, kWidth, kHeight, c.start);
    EXPECT_EQ(one.Current, c.current) << "start " << c.start;
    EXPECT_EQ(ShownOn(0), ItemName(c.top)) << "start " << c.start;
    EXPECT_EQ(HighlightedRow(), c.current - c.top) << "start " << c.start;
  }
}

struct MoveCase {
  const char* name;
  int count;
  int start;
  std::vector<std::string> keys;
  int top;
  int current;
};

TEST_F(LightbarTest, CursorKeysMoveTheHighlightAndTheWindowWithoutWrapping) {
  const MoveCase cases[] = {
      {"Up at the first item", 10, 0, {Keys::Up}, 0, 0},
      {"Down at the last item", 10, 9, {Keys::Down}, 3, 9},
      {"Down inside the page", 10, 0, {Keys::Down, Keys::Down}, 0, 2},
      {"Down past the page scrolls by one", 10, 0, std::vector<std::string>(7, Keys::Down), 1, 7},
      {"Up above the page scrolls by one", 20, 9, {Keys::Up}, 8, 8},
      {"Home", 20, 12, {Keys::Home}, 0, 0},
      {"End scrolls to the last page", 20, 0, {Keys::End}, 13, 19},
      {"End in a short list keeps the window", 5, 0, {Keys::End}, 0, 4},
      {"PgDn in a short list does nothing", 5, 1, {Keys::PgDn}, 0, 1},
      {"PgDn moves a page", 20, 0, {Keys::PgDn}, 7, 7},
      {"PgDn near the end goes to the last item", 20, 12, {Keys::PgDn}, 13, 19},
      {"PgUp from top 2 goes to item 0", 20, 2, {Keys::PgUp}, 0, 0},
      {"PgUp from top 9 keeps the row", 20, 9, {Keys::Down, Keys::Down, Keys::PgUp}, 2, 4},
      {"unknown extended key", 10, 3, {Keys::F5, Keys::Delete}, 3, 3},
  };
  for (const MoveCase& c : cases) {
    // While a lone Escape waits out its 10 ms, the wave runs without real pauses:
    // what it wrote is taken out of the pipe before each run, so it never fills.
    Drain();
    TBar one;
    for (int i = 0; i < c.count; ++i) one.AddItem(ItemName(i));
    std::string keys;
    for (const std::string& k : c.keys) keys += k;
    Type(keys + Keys::Escape);
    one.Run(kX, kY, kWidth, kHeight, c.start);
    EXPECT_EQ(one.Current, c.current) << c.name;
    EXPECT_EQ(ShownOn(0), ItemName(c.top)) << c.name;
    EXPECT_EQ(HighlightedRow(), c.current - c.top) << c.name;
  }
}

TEST_F(LightbarTest, EnterLeftAndRightEndTheRunAndKeepTheHighlight) {
  Fill(10);
  bar.OnSelect = [](std::int32_t index) { calls.selected.push_back(index); };
  // The keys typed after Enter are the next run's: they wait in the keyboard.
  EXPECT_EQ(RunWith(Keys::Down + Keys::Down + Keys::Enter + Keys::Down + Keys::Left), 2);
  EXPECT_EQ(calls.selected, std::vector<int>{2});
  EXPECT_EQ(bar.Run(kX, kY, kWidth, kHeight, bar.Current), BarResult::Left);
  EXPECT_EQ(bar.Current, 3);
  EXPECT_EQ(RunWith(Keys::Right, bar.Current), BarResult::Right);
  EXPECT_EQ(bar.Current, 3);
  EXPECT_EQ(calls.selected, std::vector<int>{2}) << "only Enter selects";
}

TEST_F(LightbarTest, OrdinaryKeysEscAndEnterIncludedReachOnKeyBeforeTheRunEnds) {
  Fill(10);
  bar.OnKey = [](char key, std::int32_t index) { calls.keys.push_back({static_cast<unsigned char>(key), index}); };
  RunWith(Keys::Down + "q" + Keys::Enter, 0);
  RunWith(Keys::Escape, 4);
  std::vector<std::pair<int, int>> expected = {{'q', 1}, {13, 1}, {27, 4}};
  EXPECT_EQ(calls.keys, expected) << "cursor keys never reach OnKey";
}

TEST_F(LightbarTest, TheListIsRedrawnAfterOnKeyDrewOverIt) {
  Fill(10);
  bar.OnKey = [](char, std::int32_t) { WriteAt(1, kY + 2, 0x4F, ShortStr(std::string(40, '#'))); };
  RunWith(Keys::Escape);
  EXPECT_EQ(ShownOn(2), ItemName(2));
  EXPECT_EQ(CellAttr(kX, kY + 2), kLoAttr);
}

TEST_F(LightbarTest, OnHighlightIsCalledWithEachNewlyHighlightedItem) {
  Fill(10);
  bar.OnHighlight = [](std::int32_t index) { calls.highlighted.push_back(index); };
  RunWith(Keys::Down + Keys::Down + Keys::Escape);
  ASSERT_FALSE(calls.highlighted.empty());
  EXPECT_EQ(calls.highlighted.front(), 0);
  EXPECT_EQ(calls.highlighted.back(), 2);
  EXPECT_NE(std::find(calls.highlighted.begin(), calls.highlighted.end(), 1), calls.highlighted.end());
}

TEST_F(LightbarTest, TypedLettersJumpToTheFirstItemHoldingThem) {
  const char* names[] = {"zero", "one", "two", "three", "four", "crab", "six", "seven", "eight", "nine"};
  for (const char* name : names) bar.AddItem(name);
  RunWith("ab" + Keys::Escape);
  EXPECT_EQ(bar.Current, 5);
  EXPECT_EQ(bar.SearchText, "AB");
  EXPECT_EQ(ShownOn(0), "crab");
  EXPECT_EQ(ShownOn(4), "nine");
  EXPECT_EQ(ShownOn(5), "");
  EXPECT_EQ(ShownOn(6), "");
  EXPECT_EQ(CellAttr(kX, kY + 6), 7);
}

TEST_F(LightbarTest, TextThatMatchesNothingLeavesTheHighlight) {
  Fill(10);
  RunWith(Keys::Down + "qq" + Keys::Escape);
  EXPECT_EQ(bar.Current, 1);
  EXPECT_EQ(ShownOn(0), ItemName(0));
}

TEST_F(LightbarTest, CtrlASearchesOnFromAfterTheMatchAndWrapsToTheStart) {
  const char* menu[] = {"e d i t o r i a l", "a r t i c l e s", "t u t o r i a l s", "a b o u t", "e x i t"};
  for (const char* name : menu) bar.AddItem(name);
  const std::pair<std::string, int> steps[] = {
      {"a", 0},    {"\x01", 1}, {"\x01", 2}, {"\x01", 3}, {"\x01", 3},  // nothing after "a b o u t" holds an A
      {"\x01", 0},  // past the last index the search starts again at item 0
  };
  for (const auto& [key, expected] : steps) {
    RunWith(key + Keys::Escape, bar.Current);
    EXPECT_EQ(bar.Current, expected) << "after " << int(key[0]);
  }
}

TEST_F(LightbarTest, BackspaceAndCtrlYEditTheTypedTextWhichOutlivesTheRun) {
  const char* names[] = {"apple", "banana", "cherry"};
  for (const char* name : names) bar.AddItem(name);
  bar.SearchX = 40;
  bar.SearchY = 20;
  bar.SearchAttr = 14;
  RunWith("ch" + Keys::Escape);
  EXPECT_EQ(bar.Current, 2);
  EXPECT_EQ(RowText(20, 40, 41), "CH");
  EXPECT_EQ(CellAttr(40, 20), 14);

  // A new run keeps the text; Backspace shortens it and searches again from the top.
  RunWith(Keys::Backspace + Keys::Escape, 0);
  EXPECT_EQ(bar.SearchText, "C");
  EXPECT_EQ(RowText(20, 40, 41), "C ");
  EXPECT_EQ(bar.Current, 2);

  RunWith("\x19" + Keys::Escape, 0);
  EXPECT_EQ(bar.SearchText, "");
  EXPECT_EQ(RowText(20, 40, 41), "  ");
  EXPECT_EQ(bar.Current, 0) << "Ctrl-Y does not search";
}

TEST_F(LightbarTest, ArrowMarkShowsItemsBeyondTheWindow) {
  FillScreen();
  Fill(20);
  bar.ShowArrows = true;
  bar.ArrowX = 60;
  bar.ArrowY = 2;
  bar.ArrowAttr = 12;
  struct {
    int downs;
    std::string mark;
  } cases[] = {
      {0, " \xF5"},  // at the top: more below only
      {7, " \xF5"},  // top 1: no up-mark yet
      {8, "\xF4\xF5"},
      {19, "\xF4 "},  // at the end: more above only
  };
  for (const auto& c : cases) {
    std::string keys;
    for (int i = 0; i < c.downs; ++i) keys += Keys::Down;
    RunWith(keys + Keys::Escape, 0);
    EXPECT_EQ(RowText(2, 60, 61), c.mark) << c.downs << " downs";
    EXPECT_EQ(CellAttr(60, 2), 12);
  }
}

TEST_F(LightbarTest, NoArrowMarkIsWrittenUntilOneIsDue) {
  FillScreen();
  Fill(5);
  bar.ShowArrows = true;
  bar.ArrowX = 60;
  bar.ArrowY = 2;
  RunWith(Keys::Down + Keys::Escape);
  EXPECT_EQ(RowText(2, 60, 61), "ZZ");
}

TEST_F(LightbarTest, ScrollBarThumbFollowsTheHighlight) {
  Fill(20);
  bar.ShowScroll = true;
  bar.ScrollAttr = 8;
  bar.ThumbAttr = 15;
  const int column = kX + kWidth - 1;
  const std::pair<int, int> cases[] = {{0, 0}, {10, 3}, {18, 6}, {19, 6}};  // (current, thumb row)
  for (const auto& [current, thumb] : cases) {
    // The bar is drawn before each wait for a key; the key that ends the run redraws the items over it.
    std::string column_text;
    std::vector<int> column_attrs;
    bool looked = false;
    on_sleep_ = [&](std::size_t) {
      if (looked) return;
      looked = true;
      for (int r = 0; r < kHeight; ++r) {
        column_text.push_back(CellChar(column, kY + r));
        column_attrs.push_back(CellAttr(column, kY + r));
      }
      Type(Keys::Escape);
    };
    sleeps_.clear();
    bar.Run(kX, kY, kWidth, kHeight, current);
    std::string expected_text(kHeight, '\xB0');
    expected_text[thumb] = '\xB2';
    std::vector<int> expected_attrs(kHeight, 8);
    expected_attrs[thumb] = 15;
    EXPECT_EQ(column_text, expected_text) << "current " << current;
    EXPECT_EQ(column_attrs, expected_attrs) << "current " << current;
  }
}

TEST_F(LightbarTest, WaitingRunsACaseWaveAlongTheHighlightedText) {
  bar.AddItem("AbCdE");
  bar.WaveLowerAttr = 0x1E;
  bar.WaveUpperAttr = 0x2F;
  std::vector<std::string> seen_text;
  std::vector<std::vector<int>> seen_attrs;
  on_sleep_ = [&](std::size_t count) {
    if (count == 3 || count == 7) {
      seen_text.push_back(RowText(kY, kX, kX + 4));
      seen_attrs.push_back(RowAttrs(kY, kX, kX + 4));
    }
    if (count == 7) Type(Keys::Escape);
  };
  bar.Run(kX, kY, kWidth, kHeight, 0);
  ASSERT_EQ(seen_text.size(), 2u);
  // Three steps into the lower-case pass.
  EXPECT_EQ(seen_text[0], "abcdE");
  EXPECT_EQ(seen_attrs[0], (std::vector<int>{0x1E, 0x1E, 0x1E, kHiAttr, kHiAttr}));
  // Two steps into the upper-case pass that follows.
  EXPECT_EQ(seen_text[1], "ABcde");
  EXPECT_EQ(seen_attrs[1], (std::vector<int>{0x2F, 0x2F, 0x1E, 0x1E, 0x1E}));
  for (unsigned ms : sleeps_) EXPECT_EQ(ms, 60u);
}

TEST_F(LightbarTest, AKeyRestartsTheWaveOnTheNewItem) {
  Fill(3);
  bar.WaveLowerAttr = 0x1E;
  std::vector<int> old_row, new_row;
  on_sleep_ = [&](std::size_t count) {
    if (count == 4) Type(Keys::Down);
    if (count == 5) {
      old_row = RowAttrs(kY, kX, kX + 4);
      new_row = RowAttrs(kY + 1, kX, kX + 4);
      Type(Keys::Escape);
    }
  };
  bar.Run(kX, kY, kWidth, kHeight, 0);
  // One step on item 1 after the move: its first character only.
  EXPECT_EQ(new_row, (std::vector<int>{0x1E, kHiAttr, kHiAttr, kHiAttr, kHiAttr}));
  EXPECT_EQ(old_row, std::vector<int>(5, kLoAttr)) << "the old item is drawn plain again";
}

}  // namespace
