// Boxes and the panel, read back from the screen mirror.
#include "widgets/menu_box.h"

#include <string>
#include <vector>

#include "tests/widgets/widget_fixture.h"

namespace {

// Sets up boxes and a panel, draws them through the fixture's console and compares the mirrored
// characters and attributes with values worked out by hand. The fields of a TMenuBox are set
// before Draw, which takes the left, top, right and bottom cells, all four inside the box, so the
// width is right - left + 1. Where cells under or around a box matter, the screen is filled with a
// known pattern first.
class MenuBoxTest : public WidgetFixture {
 protected:
  // Fills the screen with a different letter per column so that a shadow that
  // keeps the characters under it can be told from one that blanks them.
  void FillLetters() {
    // Row 25 ends at column 79, since a character in the last cell could make the screen scroll
    // and shift the pattern.
    for (int y = 1; y <= 25; ++y) {
      std::string row;
      for (int x = 1; x <= (y == 25 ? 79 : 80); ++x) row.push_back(static_cast<char>('a' + (x + y) % 26));
      WriteAt(1, y, 0x13, row);
    }
  }
  static char Letter(int x, int y) { return static_cast<char>('a' + (x + y) % 26); }
};

TEST_F(MenuBoxTest, DefaultBoxIsARaisedPanelWithItsShadowRightAndBelow) {
  FillLetters();
  TMenuBox box;
  box.Draw(10, 5, 30, 10);

  // Style 6: half-block corners; light top and left (127), dark right and bottom (120).
  EXPECT_EQ(RowText(5, 10, 30), "\xDB" + std::string(19, '\xDF') + "\xDC");
  EXPECT_EQ(RowAttrs(5, 10, 30), [] {
    std::vector<int> a(21, 127);
    a[20] = 120;
    return a;
  }());
  for (int y = 6; y <= 9; ++y) {
    EXPECT_EQ(RowText(y, 10, 30), "\xDB" + std::string(19, ' ') + "\xDB");
    EXPECT_EQ(CellAttr(10, y), 127);
    EXPECT_EQ(CellAttr(20, y), 127);
    EXPECT_EQ(CellAttr(30, y), 120);
  }
  EXPECT_EQ(RowText(10, 10, 30), "\xDF" + std::string(19, '\xDC') + "\xDB");
  EXPECT_EQ(CellAttr(10, 10), 127);
  EXPECT_EQ(CellAttr(11, 10), 120);
  EXPECT_EQ(CellAttr(30, 10), 120);

  // The shadow: columns 31-32 on rows 6-11 and row 11 from column 12 to 32, in 0,
  // keeping the characters that were there.
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 79; ++x) {
      bool in_box = x >= 10 && x <= 30 && y >= 5 && y <= 10;
      // The shadow is the box moved two columns right and one row down, less what the box covers:
      // rows 5 + 1 to 10 + 1, columns 10 + 2 to 30 + 2.
      bool in_shadow = (x >= 31 && x <= 32 && y >= 6 && y <= 11) || (y == 11 && x >= 12 && x <= 32);
      if (in_box) continue;
      EXPECT_EQ(CellChar(x, y), Letter(x, y)) << x << "," << y;
      // Attribute 0 is black on black: the letters can't be seen on a terminal, but the mirror
      // still holds them.
      EXPECT_EQ(CellAttr(x, y), in_shadow ? 0 : 0x13) << x << "," << y;
    }
}

TEST_F(MenuBoxTest, SunkenSwapsTheEdgeColours) {
  TMenuBox box;
  box.Style = 1;
  box.DropShadow = false;
  box.Sunken = true;
  box.TopLeftAttr = 1;
  box.BottomRightAttr = 2;
  box.LowerCornerAttr = 3;
  box.UpperCornerAttr = 4;
  box.Draw(10, 5, 20, 8);
  EXPECT_EQ(RowText(5, 10, 20), "\xDA" + std::string(9, '\xC4') + "\xBF");
  // Four different values show which field colours which part. Sunken, the top left corner and top
  // edge take UpperCornerAttr, the right side above the bottom row TopLeftAttr, the left side and
  // the inside BottomRightAttr, and the bottom after its left corner LowerCornerAttr.
  EXPECT_EQ(CellAttr(10, 5), 4);
  EXPECT_EQ(CellAttr(15, 5), 4);
  EXPECT_EQ(CellAttr(20, 5), 1);
  EXPECT_EQ(CellAttr(10, 6), 2);
  EXPECT_EQ(CellAttr(15, 6), 2) << "the inside";
  EXPECT_EQ(CellAttr(20, 6), 1);
  EXPECT_EQ(RowText(8, 10, 20), "\xC0" + std::string(9, '\xC4') + "\xD9");
  EXPECT_EQ(CellAttr(10, 8), 2);
  EXPECT_EQ(CellAttr(15, 8), 3);
  EXPECT_EQ(CellAttr(20, 8), 3);
}

TEST_F(MenuBoxTest, RaisedUsesEachEdgeColourWhereItBelongs) {
  TMenuBox box;
  box.Style = 2;
  box.DropShadow = false;
  box.TopLeftAttr = 1;
  box.BottomRightAttr = 2;
  box.LowerCornerAttr = 3;
  box.UpperCornerAttr = 4;
  box.Draw(10, 5, 20, 8);
  const std::vector<std::pair<std::pair<int, int>, int>> cells = {
      {{10, 5}, 1}, {{15, 5}, 1}, {{20, 5}, 4}, {{10, 6}, 1}, {{15, 6}, 1},
      {{20, 6}, 2}, {{10, 8}, 3}, {{15, 8}, 2}, {{20, 8}, 2},
  };
  for (const auto& [at, attr] : cells) EXPECT_EQ(CellAttr(at.first, at.second), attr) << at.first << "," << at.second;
}

TEST_F(MenuBoxTest, WithoutReliefEveryPartTakesTheTopLeftColourForGood) {
  TMenuBox box;
  box.Relief = false;
  box.TopLeftAttr = 31;
  box.DropShadow = false;
  box.Draw(10, 5, 20, 8);
  for (int y = 5; y <= 8; ++y) EXPECT_EQ(RowAttrs(y, 10, 20), std::vector<int>(11, 31)) << "row " << y;
  // Draw changes the box's own fields, so the former edge colours must be set again before a later
  // Draw with relief.
  EXPECT_EQ(box.BottomRightAttr, 31);
  EXPECT_EQ(box.LowerCornerAttr, 31);
  EXPECT_EQ(box.UpperCornerAttr, 31);
}

TEST_F(MenuBoxTest, EachStyleHasItsOwnEightCharacters) {
  // Order in a string: upper left, top, upper right, left, right, lower left, bottom, lower right.
  // Style 1 is at index 0.
  const char* frames[8] = {
      "\xDA\xC4\xBF\xB3\xB3\xC0\xC4\xD9",
      "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC",
      "\xD6\xC4\xB7\xBA\xBA\xD3\xC4\xBD",
      "\xD5\xCD\xB8\xB3\xB3\xD4\xCD\xBE",
      "\xDB\xDF\xDB\xDB\xDB\xDB\xDC\xDB",
      "\xDB\xDF\xDC\xDB\xDB\xDF\xDC\xDB",
      "        ",
      ".-.||`-'",
  };
  for (int style = 1; style <= 8; ++style) {
    // With 'Z' everywhere beforehand, the blanks of style 7 are seen to be drawn, and no frame of
    // the style before remains.
    FillScreen();
    TMenuBox box;
    box.Style = static_cast<std::uint8_t>(style);
    box.DropShadow = false;
    box.Draw(10, 5, 13, 7);
    std::string f = frames[style - 1];
    std::string drawn = RowText(5, 10, 13) + RowText(6, 10, 13) + RowText(7, 10, 13);
    std::string expected = f.substr(0, 1) + std::string(2, f[1]) + f.substr(2, 1) + f.substr(3, 1) + "  " +
                           f.substr(4, 1) + f.substr(5, 1) + std::string(2, f[6]) + f.substr(7, 1);
    EXPECT_EQ(drawn, expected) << "style " << style;
  }
}

// One title and what must be seen of it. In the cases below, align 0, 1 and 2 write the title
// alone, centred, left or right between the corners; 4, 5 and 6 pad or cut it to the full width
// and cover the corners too; 3 and 7 draw none.
struct CaptionCase {
  std::uint8_t align;
  const char* caption;
  int column;            // where the drawn title starts; 0 when no title is drawn
  std::string expected;  // what the top edge shows from that column
};

TEST_F(MenuBoxTest, TitlesArePlacedByTheirAlignment) {
  // A box from column 10 to 30: 19 inside columns, 21 in all.
  const CaptionCase cases[] = {
      {0, "Help", 18, "Help"},  // 10 + 1 + (19 - 4) / 2
      {1, "Help", 11, "Help"},
      {2, "Help", 26, "Help"},
      {4, "Help", 10, "        Help         "},
      {5, "Help", 10, "Help                 "},
      {6, "Help", 10, "                 Help"},
      {4, "A title far too long for it", 10, "A title far too long "},
      {5, "A title far too long for it", 10, "A title far too long "},
      {6, "A title far too long for it", 10, "A title far too long "},
      // 10 + 1 + (19 - 30) / 2 = 6: the division truncates towards zero.
      {0, "A title of thirty characters!!", 6, "A title of thirty characters!!"},
      {3, "Help", 0, ""},
      {7, "Help", 0, ""},
  };
  // For "Help", align 2 starts at 29 - 4 + 1 = 26, and align 4 puts (21 - 4) / 2 = 8 blanks before
  // it and the other 9 after. Too long a title loses its end with 4 to 6, but runs out of the box
  // with 0.
  for (const CaptionCase& c : cases) {
    FillScreen();
    TMenuBox box;
    box.Style = 1;
    box.DropShadow = false;
    box.CaptionAlign = c.align;
    box.Caption = c.caption;
    box.CaptionAttr = 30;
    box.Draw(10, 5, 30, 8);
    if (c.column == 0) {
      EXPECT_EQ(RowText(5, 10, 30), "\xDA" + std::string(19, '\xC4') + "\xBF") << "align " << int(c.align);
      continue;
    }
    int last = c.column + static_cast<int>(c.expected.size()) - 1;
    EXPECT_EQ(RowText(5, c.column, last), c.expected) << "align " << int(c.align);
    EXPECT_EQ(RowAttrs(5, c.column, last), std::vector<int>(c.expected.size(), 30)) << "align " << int(c.align);
    if (c.column > 10) {
      EXPECT_EQ(CellChar(c.column - 1, 5), c.column == 11 ? '\xDA' : '\xC4');
    } else if (c.column < 10) {
      EXPECT_EQ(CellChar(c.column - 1, 5), 'Z') << "nothing before the title";
    }
  }
}

TEST_F(MenuBoxTest, AShadowPastTheScreenEdgeLeavesTheBoxWhole) {
  FillScreen();
  TMenuBox box;
  box.Style = 1;
  // The shadow would take columns 80 and 81 and row 26, of which only column 80 exists. An
  // unbroken row 25 shows that nothing scrolled.
  box.Draw(60, 20, 79, 25);
  EXPECT_EQ(RowText(25, 60, 79), "\xC0" + std::string(18, '\xC4') + "\xD9");
  EXPECT_EQ(CellAttr(70, 25), 120);
  EXPECT_EQ(CellChar(80, 22), 'Z');
  EXPECT_EQ(CellAttr(80, 22), 0) << "the one shadow column on the screen";
}

TEST_F(MenuBoxTest, PanelDrawsEdgesTitleBarAndASunkenBoxInside) {
  FillScreen();
  // FillScreen leaves the attribute at 7, so without another value here the last check would pass
  // even if DrawPanel left the attribute alone.
  SetAttribute(0x4E);
  DrawPanel(6, 9, 70, 21, 0);
  const int n = 65;
  EXPECT_EQ(RowText(9, 6, 70), std::string(n, '\xDC'));
  EXPECT_EQ(RowAttrs(9, 6, 70), std::vector<int>(n, 15));
  EXPECT_EQ(RowText(21, 6, 70), std::string(n, '\xDF'));
  EXPECT_EQ(RowAttrs(21, 6, 70), std::vector<int>(n, 8));
  // The title bar on row 10.
  EXPECT_EQ(RowText(10, 6, 70), "\xDD" + std::string(n - 2, ' ') + "\xDE");
  EXPECT_EQ(CellAttr(6, 10), 31);
  EXPECT_EQ(RowAttrs(10, 7, 70), std::vector<int>(n - 1, 24));
  // Side edges, and the sunken single-line box from (7, 11) to (69, 20).
  for (int y = 11; y <= 20; ++y) {
    EXPECT_EQ(CellChar(6, y), '\xDD');
    EXPECT_EQ(CellAttr(6, y), 127);
    EXPECT_EQ(CellChar(70, y), '\xDE');
    EXPECT_EQ(CellAttr(70, y), 120);
  }
  EXPECT_EQ(RowText(11, 7, 69), "\xDA" + std::string(61, '\xC4') + "\xBF");
  EXPECT_EQ(CellAttr(7, 11), 120);
  EXPECT_EQ(CellAttr(69, 11), 127);
  EXPECT_EQ(RowText(15, 7, 69), "\xB3" + std::string(61, ' ') + "\xB3");
  EXPECT_EQ(CellAttr(30, 15), 120);
  EXPECT_EQ(CellAttr(69, 15), 127);
  EXPECT_EQ(RowText(20, 7, 69), "\xC0" + std::string(61, '\xC4') + "\xD9");
  EXPECT_EQ(CellAttr(7, 20), 120);
  EXPECT_EQ(CellAttr(30, 20), 127);
  // No shadow, nothing outside, and the attribute left at 7.
  EXPECT_EQ(CellChar(71, 10), 'Z');
  EXPECT_EQ(CellAttr(71, 10), 0x13);
  // A shadow of the panel would reach this cell, column 6 + 2 on the row below it, and cell (71,
  // 10) at its right.
  EXPECT_EQ(CellAttr(8, 22), 0x13);
  EXPECT_EQ(CurrentAttribute(), 7);
}

}  // namespace
