// The one control-sequence reader: what each byte is, how parameters are read,
// and that a sequence of any length holds a fixed amount.
#include "console/csi_tokenizer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <type_traits>
#include <vector>

#include "console/rendition.h"

namespace {

// Feeds `bytes` and answers the sequences they finished, and the text bytes.
struct Fed {
  // Text and sequences are kept apart, so their order relative to each other is lost; swallowed
  // bytes leave no trace.
  std::vector<TCsiSequence> sequences;
  std::string text;
};

// The tokenizer is the caller's, so a sequence left open by one call goes on in the next. Each
// finished sequence is copied at once, before further bytes are fed.
Fed FeedAll(TCsiTokenizer& tokens, const std::string& bytes) {
  Fed fed;
  for (char ch : bytes) {
    switch (tokens.Feed(static_cast<std::uint8_t>(ch))) {
      case TCsiStep::Text: fed.text += ch; break;
      case TCsiStep::Sequence: fed.sequences.push_back(tokens.Sequence()); break;
      case TCsiStep::Swallowed: break;
    }
  }
  return fed;
}

std::vector<std::int32_t> Numbers(const TCsiSequence& seq) {
  return std::vector<std::int32_t>(seq.Params, seq.Params + seq.Count);
}

// A separator closes a number even when it has no digits, so ";;" gives two zeros, but the final
// byte adds one only if digits are open, so "1;" gives just 1. The "?" counts as a separator here,
// and a number too large stops at INT32_MAX.
TEST(CsiTokenizer, ReadsTheNumbersBetweenSeparators) {
  const struct {
    const char* params;
    std::vector<std::int32_t> numbers;
  } cases[] = {
      {"1;33;44", {1, 33, 44}},
      {";5", {0, 5}},
      {"?7", {0, 7}},
      {"12", {12}},
      {"1;", {1}},
      {"3;", {3}},
      {";;", {0, 0}},
      {"", {}},
      {"007", {7}},
      {"99999999999", {INT32_MAX}},
  };
  for (const auto& c : cases) {
    TCsiTokenizer tokens;
    const Fed fed = FeedAll(tokens, std::string("\x1b[") + c.params + "m");
    ASSERT_EQ(fed.sequences.size(), 1u) << c.params;
    EXPECT_EQ(fed.sequences[0].Final, 'm');
    EXPECT_EQ(Numbers(fed.sequences[0]), c.numbers) << c.params;
    EXPECT_EQ(fed.sequences[0].Param(c.numbers.size()), 0) << "a missing number reads as 0";
    EXPECT_TRUE(fed.text.empty()) << c.params;
  }
}

TEST(CsiTokenizer, TellsTextFromSequences) {
  TCsiTokenizer tokens;
  // ESC followed by anything but "[" loses both bytes; a line break ends an open
  // sequence unseen; an ESC inside a sequence ends it too, so the "[" after it
  // is text.
  const Fed fed = FeedAll(tokens, "a\x1b(Ub\x1b[12\r\nc\x1b[5\x1b[1Hd\x1b\x1b[e\x1b[2;3H");
  EXPECT_EQ(fed.text, "aUb\nc[1Hd[e");
  ASSERT_EQ(fed.sequences.size(), 3u);
  // The carriage return is used up as the final byte and is missing from the text, while the line
  // feed after it comes through.
  EXPECT_EQ(fed.sequences[0].Final, '\r');
  EXPECT_EQ(Numbers(fed.sequences[0]), std::vector<std::int32_t>{12});
  EXPECT_EQ(fed.sequences[1].Final, '\x1b');
  EXPECT_EQ(fed.sequences[2].Final, 'H');
  EXPECT_EQ(Numbers(fed.sequences[2]), (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(tokens.State(), TCsiState::Normal);

  FeedAll(tokens, "\x1b[3");
  EXPECT_EQ(tokens.State(), TCsiState::InSequence);
  // Without the reset, the "3" below would extend the open number to 33 and "H" would end the
  // sequence, leaving no text.
  tokens.Reset();
  EXPECT_EQ(FeedAll(tokens, "3H").text, "3H");
}

TEST(CsiTokenizer, MegabytesOfParametersHoldTheFirstSixteen) {
  // A std::string or std::vector member would make this fail.
  static_assert(std::is_trivially_copyable_v<TCsiTokenizer>, "the tokenizer owns no growing storage");
  TCsiTokenizer tokens;
  std::string bytes = "\x1b[1;";
  // Gives 32 to 37, then 30, 31 and so on, values unlike the filler that follows, so a kept number
  // overwritten by a later one would show.
  for (int i = 2; i <= TCsiSequence::kMaxParams; ++i) bytes += "3" + std::to_string(i % 8) + ";";
  while (bytes.size() < 8u << 20) bytes += "5;7;0;44;";
  // One number of a million digits, arriving when the list is already full, must neither be stored
  // nor end the sequence early.
  bytes += std::string(1u << 20, '9') + "mX";
  const Fed fed = FeedAll(tokens, bytes);
  ASSERT_EQ(fed.sequences.size(), 1u);
  const TCsiSequence& seq = fed.sequences[0];
  ASSERT_EQ(seq.Count, TCsiSequence::kMaxParams);
  EXPECT_EQ(seq.Params[0], 1);
  EXPECT_EQ(seq.Params[TCsiSequence::kMaxParams - 1], 30 + TCsiSequence::kMaxParams % 8);
  EXPECT_EQ(fed.text, "X") << "the sequence ends at its final byte, however long";
}

TEST(Rendition, OneColourTableBothWays) {
  // ANSI has red as 1 and blue as 4, the PC the reverse, so the two bits change places: 3 becomes
  // 6. The same swap leads back.
  const std::uint8_t pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(AnsiToPcColour(k), pc_of_ansi[k]);
    EXPECT_EQ(PcToAnsiColour(AnsiToPcColour(k)), k);
  }
}

TEST(Rendition, AWholeSequenceAppliesEachNumberInTurn) {
  TCsiTokenizer tokens;
  auto apply = [&tokens](std::uint8_t attr, const std::string& bytes) {
    const Fed fed = FeedAll(tokens, bytes);
    return ApplyRenditions(attr, fed.sequences.at(0));
  };
  EXPECT_EQ(apply(30, "\x1b[m"), 7);
  // Step by step from 7: 1 gives 15, 33 gives 14 with the bright bit kept, and 44 adds background
  // 1, so 0x1E, or 30.
  EXPECT_EQ(apply(7, "\x1b[1;33;44m"), 30);
  EXPECT_EQ(apply(7, "\x1b[5;41m"), 0x47) << "a background clears blink";
  // Reverse swaps the colours of 0x1E but drops the bright bit: 6 becomes the background and 1 the
  // foreground, 0x61, or 97.
  EXPECT_EQ(apply(30, "\x1b[7m"), 97);
  EXPECT_EQ(apply(14, "\x1b[99999999999m"), 14);
}

}  // namespace
