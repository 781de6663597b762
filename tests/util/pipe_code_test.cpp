// The one pipe-code rule and the rules its readers name: one table, one column
// a rule.
#include "util/pipe_code.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PipeColourCode, EachRuleReadsTheSameCharactersItsOwnWay) {
  // -1: no colour code under that rule.
  const struct {
    std::string chars;
    int standard, digits_only, coded_writer, pause_prompt, document;
  } cases[] = {
      {"00", 0, 0, 0, 0, 0},      {"07", 7, 7, 7, 7, 7},       {"15", 15, 15, 15, 15, 15},
      {"23", 23, 23, 23, 23, 23}, {"24", -1, -1, 24, -1, -1},   // the writer reaches the bright backgrounds
      {"99", -1, -1, 99, -1, -1}, {"x5", 5, -1, 5, 5, 5},       // in a drawing, text
      {" 5", 5, -1, 5, 5, 5},     {"$F", 15, -1, 15, -1, 15},   // the pause prompt shows "$" and "&"
      {"&7", 7, -1, 7, -1, 7},    {"+0", -1, -1, -1, -1, 0},    // the document: any zero is colour 0
      {" 0", -1, -1, -1, -1, 0},  {"-1", -1, -1, 255, -1, -1},  // the writer keeps the low eight bits
      {"ab", -1, -1, -1, -1, -1},                               // no number at all: text everywhere
      {"--", -1, -1, -1, -1, -1}, {"1", -1, -1, 1, 1, -1},      // cut short by the end of the text
      {"", -1, -1, -1, -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PipeColourCode(c.chars), c.standard) << "|" << c.chars;
    EXPECT_EQ(PipeColourCode(c.chars, kPipeDigitsOnly), c.digits_only) << "|" << c.chars;
    EXPECT_EQ(PipeColourCode(c.chars, kPipeCodedWriter), c.coded_writer) << "|" << c.chars;
    EXPECT_EQ(PipeColourCode(c.chars, kPipeAtTextEnd | kPipeNoBaseMarks), c.pause_prompt) << "|" << c.chars;
    EXPECT_EQ(PipeColourCode(c.chars, kPipeAnyZero), c.document) << "|" << c.chars;
  }
  EXPECT_EQ(PipeColourCode("07Hi"), 7) << "only the first two characters count";
}

}  // namespace
