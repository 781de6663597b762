// The type-out writer: each character glows through light grey, red and light
// red in place, one 20 ms pause per colour.
#include "widgets/type_writer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "screen_fixture.h"

namespace {

class TypeWriterTest : public ScreenFixture {
 protected:
  // What the cell at (x, y) held at each pause.
  static std::vector<std::pair<char, std::uint8_t>>& Seen() {
    static std::vector<std::pair<char, std::uint8_t>> seen;
    return seen;
  }
  static int watch_x, watch_y;
};
int TypeWriterTest::watch_x = 0;
int TypeWriterTest::watch_y = 0;

TEST_F(TypeWriterTest, EachCharacterGlowsThroughThreeColoursInPlace) {
  Seen().clear();
  watch_x = 5;
  watch_y = 2;
  SleepHook = [](unsigned ms) {
    Pauses().push_back(ms);
    Seen().emplace_back(CellChar(watch_x, watch_y), CellAttr(watch_x, watch_y));
  };
  SetAttribute(0x10);  // blue background
  TypeChar(5, 2, 'Q');
  const std::vector<std::pair<char, std::uint8_t>> expected = {{'Q', 0x17}, {'Q', 0x14}, {'Q', 0x1C}};
  EXPECT_EQ(Seen(), expected);
  EXPECT_EQ(Pauses(), (std::vector<unsigned>{20, 20, 20}));
  EXPECT_EQ(CurrentAttribute(), 0x1C);  // light red stays current
  EXPECT_EQ(CellChar(6, 2), ' ');
}

TEST_F(TypeWriterTest, TextRunsRightwardOnItsRow) {
  TypeText(3, 24, "ansi by Pallid/Qent!");
  EXPECT_EQ(RowText(24, 3, 22), "ansi by Pallid/Qent!");
  EXPECT_EQ(CellChar(2, 24), ' ');
  EXPECT_EQ(CellChar(23, 24), ' ');
  for (int x = 3; x <= 22; ++x) EXPECT_EQ(CellAttr(x, 24), 12) << x;
  EXPECT_EQ(Pauses().size(), 60u);
}

}  // namespace
