// The ANSI interpreter: turns screen bytes (code page 437 text mixed with ANSI
// escape sequences, the way BBS art is stored) into console calls. It knows a
// small subset of ANSI and swallows everything else. It keeps no screen of its
// own and never wraps, scrolls or clips: the console does that.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/csi_tokenizer.h"

// One per screen display; reset before the first byte.
struct TAnsiState {
  TCsiTokenizer Sequences;  // the escape sequence being read, if any
  std::uint8_t SavedCol = 1;
  std::uint8_t SavedRow = 1;
  std::uint8_t PrevByte = 0;  // last byte handled by AnsiFeedChar
};

// Drops an open sequence; the saved cursor and PrevByte are kept.
void AnsiReset(TAnsiState& state);
// Handles one byte of a screen file.
void AnsiFeedChar(TAnsiState& state, std::uint8_t byte);
// Handles a string by the same rules, except that a line feed is written as an
// ordinary byte and PrevByte is left alone. Used for expanded pipe colour codes.
void AnsiFeedText(TAnsiState& state, std::string_view text);
