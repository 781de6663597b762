// What a pipe code is: "|" and the two characters after it. One function
// decides it for every reader of pipe codes; a reader whose texts follow a
// different rule names that rule with one of the flags below.
#pragma once

#include <cstdint>
#include <string_view>

// The common rule: a colour code is "00", or two characters that StrToNum reads
// as 1 to 23 (blanks, a sign and a base mark allowed: "| 5", "|$F"); 0 to 15 set
// the foreground, 16 to 23 the background. Anything else is text.
enum TPipeRule : unsigned {
  kPipeStandard = 0,
  // Screen files: drawing programs write pipe codes as two decimal digits, so in
  // a drawing "|x5" or "| 5" is part of the picture.
  kPipeDigitsOnly = 1u << 0,
  // The menu and status-line writer: every number whose low eight bits are not 0
  // colours ("|24" to "|31" reach the bright backgrounds), so that a text can
  // pick any attribute.
  kPipeAnyByte = 1u << 1,
  // The coded writers take a code cut short by the end of its text ("|1" at the
  // end sets foreground 1): their texts are built by joining pieces.
  kPipeAtTextEnd = 1u << 2,
  // The pause prompt's writer: "&" and "$" read as text there, never as the
  // octal and hexadecimal marks.
  kPipeNoBaseMarks = 1u << 3,
  // The article document: any text that is the number 0 ("+0", " 0") is colour
  // 0, not only "00".
  kPipeAnyZero = 1u << 4,
};

// The rule of the pipe-code writer (menus, status lines).
constexpr unsigned kPipeCodedWriter = kPipeAnyByte | kPipeAtTextEnd;

// The colour number (0 to 255) of the code whose characters start `chars` (the
// text after the "|"; only its first two characters are read), or -1 when they
// make no colour code under `rule`.
int PipeColourCode(std::string_view chars, unsigned rule = kPipeStandard);
