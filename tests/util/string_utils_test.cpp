/*
 * Checks the text helpers one group at a time: padding, case folding, search and replace, pipe
 * colour codes, and conversion between numbers and text.
 */
#include "util/string_utils.h"

#include <gtest/gtest.h>

#include <string>

#include "util/pipe_code.h"

// A text longer than the width loses its end, even in PadLeft: "abcd" in 3 gives "abc". PadCentre
// puts the odd fill character on the right, so 5 of them split into 2 and 3.
TEST(StringUtils, Padding) {
  EXPECT_EQ(PadRight("abc", 5, '.'), "abc..");
  EXPECT_EQ(PadRight("abc", 2, '.'), "ab");
  EXPECT_EQ(PadLeft("abc", 5, '0'), "00abc");
  EXPECT_EQ(PadLeft("abc", 3, '0'), "abc");
  EXPECT_EQ(PadLeft("abcd", 3, '0'), "abc");
  EXPECT_EQ(PadCentre("ab", 7, '-'), "--ab---");
  EXPECT_EQ(PadCentre("abcdef", 3, '-'), "abc");
  EXPECT_EQ(RepeatChar('x', 0), "");
  EXPECT_EQ(RepeatChar('x', 3), "xxx");
}

TEST(StringUtils, CaseFoldingIsAsciiOnly) {
  EXPECT_EQ(UpperStr("abc\x82Z"), "ABC\x82Z");
  EXPECT_EQ(LowerStr("ABC\x90z"), "abc\x90z");
  EXPECT_EQ(LowerChar('Q'), 'q');
  EXPECT_EQ(LowerChar('['), '[');
}

// Positions count from 1, and 0 means not found, which is also the answer for an empty search
// text.
TEST(StringUtils, FindNoCase) {
  EXPECT_EQ(FindNoCase("lo", "HELLO"), 4);
  EXPECT_EQ(FindNoCase("", "HELLO"), 0);
  EXPECT_EQ(FindNoCase("xyz", "HELLO"), 0);
}

TEST(StringUtils, ReplaceAllNoCase) {
  EXPECT_EQ(ReplaceAllNoCase("dd/mm/yyyy", "DD", "21"), "21/mm/yyyy");
  // A replacement that contains the token itself leaves the text as it was.
  EXPECT_EQ(ReplaceAllNoCase("dd/mm/yyyy", "DD", "xDDx"), "dd/mm/yyyy");
  EXPECT_EQ(ReplaceAllNoCase("a-a-A", "a", "bb"), "bb-bb-bb");
  EXPECT_EQ(ReplaceAllNoCase("abc", "", "x"), "abc");
  // A replacement that keeps re-forming the token at the junction still ends.
  ShortStr grown = ReplaceAllNoCase("aab", "ab", "a");
  EXPECT_EQ(grown, "aa");
}

TEST(StringUtils, TrailingSlash) {
  EXPECT_EQ(WithTrailingSlash("/tmp/"), "/tmp/");
  EXPECT_EQ(WithTrailingSlash("/tmp"), "/tmp/");
  EXPECT_EQ(WithTrailingSlash(""), "/");
}

TEST(StringUtils, PipeCodesAreMeasuredAndRemoved) {
  EXPECT_EQ(RemovePipeColours("|07Hi|99"), "Hi|99");
  EXPECT_EQ(RemovePipeColours("a||"), "a||");
  // Colours run from 0 to 23, so "|24" stays as text.
  EXPECT_EQ(RemovePipeColours("|00A|23B|24C"), "AB|24C");
  EXPECT_EQ(RemovePipeColours("| 5x"), "x");  // " 5" reads as 5
  EXPECT_EQ(VisibleLength("|07Hi"), 2);
  EXPECT_EQ(VisibleLength("x|zz"), 4) << "a pipe that starts no colour code is shown";
  EXPECT_EQ(VisibleLength("ab|"), 3);
  EXPECT_EQ(VisibleLength("||07x"), 2) << "the second pipe starts the code";
  // Under the writer's rule both "|99" and the cut-short "|1" are codes, which leaves only the "a"
  // visible; under the standard rule all six characters show.
  EXPECT_EQ(VisibleLength("|99a|1", kPipeCodedWriter), 1);
  EXPECT_EQ(VisibleLength("|99a|1"), 6);
  // The width grows by the three characters of the code that take no column: 10 + 3 = 13.
  EXPECT_EQ(PipeFieldWidth("|14Hi", 10), 13);
}

struct NumberCase {
  const char* text;
  std::int32_t value;
};

// "$", "0x" and "X" introduce hexadecimal, "%" binary and "&" octal. Leading blanks are accepted
// but trailing ones are not, and text that is no number or exceeds 32 bits gives 0.
TEST(StringUtils, StrToNum) {
  const NumberCase cases[] = {
      {"42", 42},
      {" -7", -7},
      {"\t+8", 8},
      {"$1F", 31},
      {"0x1f", 31},
      {"X10", 16},
      {"%101", 5},
      {"&17", 15},
      {"12 ", 0},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"$", 0},
      {"99999999999", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", 0},
      {"1a", 0},
      {"%102", 0},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(StrToNum(c.text), c.value) << "text \"" << c.text << "\"";
  // Starts at 1 so that the final 0 must come from ParseNumber, whose result also tells a real
  // zero from a failure.
  std::int32_t value = 1;
  EXPECT_FALSE(ParseNumber("ab", value));
  EXPECT_TRUE(ParseNumber("00", value));
  EXPECT_EQ(value, 0);
}

TEST(StringUtils, NumbersToText) {
  EXPECT_EQ(NumToStr(-120), "-120");
  EXPECT_EQ(NumToStr(0), "0");
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(7), "07");
  EXPECT_EQ(TwoDigits(59), "59");
  // Longer numbers keep their first two digits, not their last two.
  EXPECT_EQ(TwoDigits(2024), "20");
  EXPECT_EQ(TwoDigits(123), "12");
}
