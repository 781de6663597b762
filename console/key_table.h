// The escape sequences that terminals send for keys, as one table: each row is a
// sequence written without its leading Escape and the PC key it stands for. The
// decoder matches whole sequences against it; a well-formed sequence that no row
// names stands for no key at all.
#pragma once

#include <cstdint>
#include <string_view>

// A PC key: an ordinary key is its byte with `scan` 0; an extended key has
// `code` 0 and its scan code in `scan`.
struct TKeyCode {
  std::uint8_t code;
  std::uint8_t scan;
};

struct TKeyTableRow {
  // The bytes after the Escape. A "_" stands for the modifier parameter of
  // xterm's modified keys: one or more digits.
  const char* sequence;
  TKeyCode key;
};

// The rows, in the order they are tried (exact rows come before the "_" rows).
extern const TKeyTableRow kKeyTable[];
extern const std::size_t kKeyTableSize;

// Whether `sequence` (after the Escape) matches `pattern`.
bool MatchesKeyPattern(std::string_view pattern, std::string_view sequence);
// The row that `sequence` matches exactly or through its modifier, or nullptr.
const TKeyTableRow* FindKeySequence(std::string_view sequence);
// Whether some row's sequence is exactly `sequence` with no "_" in it (a
// sequence complete as it stands, even where the grammar would read on).
bool IsExactKeySequence(std::string_view sequence);

// The PC scan code of Alt plus `ch` ("qwertyuiopasdfghjklzxcvbnm1234567890-="),
// 0 for any other character.
std::uint8_t AltScanCode(char ch);
