// The one reader of control sequences in screen bytes. Bytes go in one at a
// time; out comes what each one was: text for the caller to show, part of an
// escape sequence, or the end of a control sequence "ESC [ parameters final",
// handed over as its final byte with its numbers. The screen interpreter, the
// article document and the dialog art all read sequences through it and differ
// only in what they do with them.
#pragma once

#include <cstdint>

// A finished control sequence. Parameters are the decimal numbers between the
// separators ";" and "?", 0 where a number is empty; a separator at the very end
// starts no parameter ("1;" holds one, ";" holds one 0, nothing holds none).
struct TCsiSequence {
  // Real sequences carry a handful of numbers; beyond this many the rest are
  // dropped, so a hostile stream of parameters costs no memory.
  static constexpr int kMaxParams = 16;

  std::uint8_t Final = 0;
  std::uint8_t Count = 0;  // numbers held, 0 to kMaxParams
  std::int32_t Params[kMaxParams] = {};

  // Number `index`, or 0 when the sequence has fewer.
  std::int32_t Param(int index) const { return index >= 0 && index < Count ? Params[index] : 0; }
};

enum class TCsiState : std::uint8_t {
  Normal,      // bytes are text
  EscapeSeen,  // an ESC byte was just read
  InSequence,  // inside ESC [, reading parameters
};

// What a byte turned out to be.
enum class TCsiStep : std::uint8_t {
  Text,       // an ordinary byte: the caller shows or acts on it
  Swallowed,  // ESC, the byte after a lone ESC, or a parameter byte
  Sequence,   // a final byte: Sequence() holds the finished sequence
};

class TCsiTokenizer {
 public:
  // Only ESC [ opens a sequence; ESC and any other byte are both dropped. Inside
  // a sequence digits, ";" and "?" are parameter bytes and every other byte, a
  // line break or ESC included, ends it without being shown.
  TCsiStep Feed(std::uint8_t byte);
  // The sequence that the last Sequence step finished.
  const TCsiSequence& Sequence() const { return sequence_; }
  TCsiState State() const { return state_; }
  // Back to Normal; an open sequence is dropped.
  void Reset() { state_ = TCsiState::Normal; }

 private:
  void EndParam();

  TCsiSequence sequence_;
  std::int32_t value_ = 0;   // the number being read, saturating at INT32_MAX
  bool has_digits_ = false;  // the number being read has a digit
  TCsiState state_ = TCsiState::Normal;
};
