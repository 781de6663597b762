// The ANSI interpreter: turns screen bytes (code page 437 text mixed with ANSI
// escape sequences, the way BBS art is stored) into console calls. It knows a
// small subset of ANSI and swallows everything else. It keeps no screen of its
// own and never wraps, scrolls or clips: the console does that.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class TAnsiMode : std::uint8_t {
  Normal = 0,      // bytes are text
  EscapeSeen = 1,  // an ESC byte was just read
  InSequence = 2,  // inside ESC [, collecting parameters
};

// One per screen display; reset before the first byte.
struct TAnsiState {
  TAnsiMode Mode = TAnsiMode::Normal;
  std::string Params;  // digits, ";" and "?" of the open sequence, in the order read
  std::uint8_t SavedCol = 1;
  std::uint8_t SavedRow = 1;
  std::uint8_t PrevByte = 0;  // last byte handled by AnsiFeedChar
};

// Mode Normal, parameters emptied; the saved cursor and PrevByte are kept.
void AnsiReset(TAnsiState& state);
// Handles one byte of a screen file.
void AnsiFeedChar(TAnsiState& state, std::uint8_t byte);
// Handles a string by the same rules, except that a line feed is written as an
// ordinary byte and PrevByte is left alone. Used for expanded pipe colour codes.
void AnsiFeedText(TAnsiState& state, std::string_view text);

// The PC colour number (0-7) of ANSI colour index 0-7 (black, red, green, yellow,
// blue, magenta, cyan, white).
std::uint8_t AnsiToPcColour(int ansi_index);
// Takes the next number off the front of `params` (the unread rest of the
// parameters): the digits up to the first ";" or "?" (0 when there are none),
// which is consumed with them. Values beyond the 32-bit range saturate.
std::int32_t AnsiNextParam(std::string_view& params);
// Ends the open sequence with `byte`, or collects it when it is a parameter byte.
void AnsiFinalByte(TAnsiState& state, std::uint8_t byte);
