/*
 * Checks FormatDateTime on a fixed moment and GetNow against plausible ranges.
 */
#include "util/date_time.h"

#include <gtest/gtest.h>

namespace {
// Month, hour and minute have one digit, so a lost leading zero would show.
DateTime May21() {
  DateTime when;
  when.year = 2024;
  when.month = 5;
  when.day = 21;
  when.hour = 9;
  when.minute = 5;
  when.second = 33;
  return when;
}
}  // namespace

// Tokens match in either case and even inside a word: the "mm" of "Summer" becomes 05.
TEST(DateTime, PatternsOfTokens) {
  const struct {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"dd/mm/yyyy", "21/05/2024"}, {"hh:II", "09:05"},           {"NNN YY", "May 24"},
      {"Summer", "Su05er"},         {"no tokens!", "no tokens!"}, {"hh:ii:ss", "09:05:33"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(May21(), c.pattern), c.expected) << c.pattern;
}

TEST(DateTime, NowIsPlausible) {
  DateTime now;
  GetNow(now);
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_LE(now.hour, 23);
  EXPECT_LE(now.minute, 59);
}
