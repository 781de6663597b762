/*
 * Checks that ShortStr cuts at 255 bytes, holds any byte value and keeps edits within its bounds.
 */
#include "util/short_string.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShortStr, KeepsAtMost255Bytes) {
  std::string long_text(300, 'a');
  ShortStr text(long_text);
  EXPECT_EQ(text.size(), 255u);
  text += "more";
  EXPECT_EQ(text.size(), 255u);
  ShortStr joined = ShortStr(std::string(250, 'b')) + "123456789";
  EXPECT_EQ(joined.size(), 255u);
  // Of the nine digits only five fit after the 250 b's.
  EXPECT_EQ(joined.view().substr(250), "12345");
}

TEST(ShortStr, HoldsZeroBytesAndHighBytes) {
  // The explicit length is needed, as a plain literal would end at its zero byte.
  ShortStr text(std::string_view("a\0\xDB", 3));
  EXPECT_EQ(text.size(), 3u);
  EXPECT_EQ(text.ByteAt(2), 0xDB);
  EXPECT_EQ(text.ByteAt(9), 0);
}

TEST(ShortStr, EraseInsertAndSubstrStayInBounds) {
  ShortStr text("hello world");
  text.Erase(5, 100);
  EXPECT_EQ(text, "hello");
  text.Insert(0, ">> ");
  EXPECT_EQ(text, ">> hello");
  EXPECT_EQ(text.substr(3, 2), "he");
  EXPECT_EQ(text.substr(50), "");
  ShortStr full(std::string(255, 'x'));
  // The two new bytes push the last two x's out.
  full.Insert(0, "ab");
  EXPECT_EQ(full.size(), 255u);
  EXPECT_EQ(full.view().substr(0, 3), "abx");
}
