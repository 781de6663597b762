/*
 * Plants runs of '!' on the console, has ScanFieldMarks list and blank them, then puts texts into
 * the listed fields with FillField and reads the cells back. The fills depend on that scan,
 * because a field is addressed by its index in the returned list.
 */
#include "shell/article.h"

#include <gtest/gtest.h>

#include "console_fixture.h"

using FieldMarksTest = ConsoleFixture;

TEST_F(FieldMarksTest, MarksAreFoundBlankedAndFilled) {
  WriteAt(10, 2, 0x0F, "!");
  WriteAt(5, 3, 0x0B, "!!!");
  WriteAt(79, 4, 0x0E, "!!");  // a run reaching column 80 goes on at column 1 of the next row
  // Joins the two marks at columns 79 and 80 of row 4 into one run of 3, although its attribute
  // 0x02 differs from their 0x0E.
  WriteAt(1, 5, 0x02, "!");
  const TFieldMarks marks = ScanFieldMarks('!', ' ');
  ASSERT_EQ(marks.size(), 3u);
  const struct { int x, y, attr, len; } expected[] = {{10, 2, 0x0F, 1}, {5, 3, 0x0B, 3}, {79, 4, 0x0E, 3}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(marks[i].X, expected[i].x) << i;
    EXPECT_EQ(marks[i].Y, expected[i].y) << i;
    EXPECT_EQ(marks[i].Attr, expected[i].attr) << i;
    EXPECT_EQ(marks[i].Len, expected[i].len) << i;
  }
  EXPECT_EQ(CellChar(10, 2), ' ');
  EXPECT_EQ(CellAttr(10, 2), 0x0F);
  EXPECT_EQ(CellChar(1, 5), ' ');
  EXPECT_EQ(CellAttr(1, 5), 0x0E);  // blanked in the run's own attribute

  FillField(marks, 0, "news from the scene");
  FillField(marks, 1, "vrelvrel");
  FillField(marks, 2, "x");
  // Only indexes 0 to 2 exist, so this call has no field to fill and must simply return.
  FillField(marks, 7, "nowhere");
  EXPECT_EQ(RowText(2, 10, 28), "news from the scene");
  EXPECT_EQ(CellAttr(28, 2), 0x0F);
  // A text is cut to its field: "vrelvrel" leaves "vre" in the 3 cells.
  EXPECT_EQ(RowText(3, 5, 9), "vre  ");
  EXPECT_EQ(RowText(4, 79, 80), "x ");
  EXPECT_EQ(CellChar(1, 5), ' ');
}
