// Short-text functions: case folding, padding, pipe-code measuring, numbers.
#include "util/string_utils.h"

#include <limits>
#include <string>

#include "util/pipe_code.h"

// Builds new short texts from old ones and converts between text and numbers. Case-blind replacing
// repeats FindNoCase, which folds both sides to upper case, and the padding functions share
// RepeatChar. The pipe functions ask PipeColourCode what a colour code is, and that function in
// turn reads its digits with ParseNumber, so a change to number parsing also changes which pipes
// count as colours.
char LowerChar(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch; }

static char UpperChar(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch; }

ShortStr UpperStr(const ShortStr& text) {
  ShortStr result = text;
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = UpperChar(result[i]);
  return result;
}

ShortStr LowerStr(const ShortStr& text) {
  ShortStr result = text;
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = LowerChar(result[i]);
  return result;
}

std::uint8_t FindNoCase(const ShortStr& needle, const ShortStr& haystack) {
  if (needle.empty()) return 0;
  std::size_t at = UpperStr(haystack).view().find(UpperStr(needle).view());
  // A match starts at index 254 at the latest, so the position counted from 1 still fits a byte.
  return at == std::string_view::npos ? 0 : static_cast<std::uint8_t>(at + 1);
}

ShortStr ReplaceAllNoCase(const ShortStr& text, const ShortStr& find, const ShortStr& replacement) {
  // A replacement that contains the token would be found again on the next pass, so the text comes
  // back unchanged: replacing "a" with "AA" does nothing.
  if (find.empty() || FindNoCase(find, replacement) != 0) return text;
  ShortStr result = text;
  // Each pass searches from the start again; a bounded count keeps a replacement
  // that keeps re-forming the token at a junction from looping forever.
  for (int pass = 0; pass < 1024; ++pass) {
    std::uint8_t position = FindNoCase(find, result);
    if (position == 0) break;
    // FindNoCase counts from 1, Erase and Insert from 0.
    result.Erase(position - 1, find.size());
    result.Insert(position - 1, replacement);
  }
  return result;
}

ShortStr WithTrailingSlash(const ShortStr& path) {
  // An empty path is not returned as it is but becomes "/".
  if (!path.empty() && path[path.size() - 1] == '/') return path;
  return path + '/';
}

ShortStr RepeatChar(char ch, std::uint8_t count) { return ShortStr(std::string(count, ch)); }

ShortStr PadRight(const ShortStr& text, std::uint8_t width, char fill) {
  if (text.size() >= width) return text.substr(0, width);
  return text + RepeatChar(fill, static_cast<std::uint8_t>(width - text.size()));
}

ShortStr PadLeft(const ShortStr& text, std::uint8_t width, char fill) {
  // Text that is too long keeps its left end here as well: "12345" at width 3 gives "123".
  if (text.size() >= width) return text.substr(0, width);
  return RepeatChar(fill, static_cast<std::uint8_t>(width - text.size())) + text;
}

ShortStr PadCentre(const ShortStr& text, std::uint8_t width, char fill) {
  if (text.size() > width) return text.substr(0, width);
  std::uint8_t spare = static_cast<std::uint8_t>(width - text.size());
  // An odd spare column goes to the right: "abc" at width 8 has 5 spare, 2 in front and 3 behind.
  std::uint8_t front = spare / 2;
  return RepeatChar(fill, front) + text + RepeatChar(fill, static_cast<std::uint8_t>(spare - front));
}

ShortStr RemovePipeColours(const ShortStr& text) {
  ShortStr result;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '|' && i + 2 < text.size()) {
      // A triple that is no colour is copied and skipped whole, so a pipe inside it is not
      // examined: "||05" stays as it is, whereas VisibleLength reads on from the second pipe and
      // counts 1 column.
      if (PipeColourCode(text.view().substr(i + 1, 2)) < 0) result += text.view().substr(i, 3);
      i += 3;
    } else {
      result += text[i];
      ++i;
    }
  }
  return result;
}

std::uint8_t VisibleLength(const ShortStr& text, unsigned rule) {
  // Walked the way a coded writer walks it: a colour code takes no column; a
  // pipe that starts none is shown and the characters after it are read again.
  std::size_t width = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '|' && PipeColourCode(text.view().substr(i + 1), rule) >= 0) {
      // With kPipeAtTextEnd a code may be cut short, and this step then passes the end; the `<` in
      // the loop condition still stops it.
      i += 3;
    } else {
      ++width;
      ++i;
    }
  }
  return static_cast<std::uint8_t>(width);
}

std::uint8_t PipeFieldWidth(const ShortStr& text, std::uint8_t width, unsigned rule) {
  // The bytes that take no column are added to the width: "|05Hi" has 5 bytes and 2 visible, so
  // width 10 becomes 13.
  return static_cast<std::uint8_t>(width + text.size() - VisibleLength(text, rule));
}

static int DigitValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  // Above every base in use, so the `digit >= base` test in ParseNumber rejects non-digits too.
  return 99;
}

bool ParseNumber(const ShortStr& text, std::int32_t& value) {
  // Failures leave 0 here, and PipeColourCode relies on that when it uses the value without
  // checking the result.
  value = 0;
  std::string_view rest = text.view();
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  int base = 10;
  // The sign is already gone, so it stands before the base mark: "-$10" is -16.
  if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    base = 16;
    rest.remove_prefix(2);
  } else if (!rest.empty() && (rest.front() == '$' || rest.front() == 'x' || rest.front() == 'X')) {
    base = 16;
    rest.remove_prefix(1);
  } else if (!rest.empty() && rest.front() == '%') {
    base = 2;
    rest.remove_prefix(1);
  } else if (!rest.empty() && rest.front() == '&') {
    base = 8;
    rest.remove_prefix(1);
  }
  // Blanks, a sign or a base mark alone make no number.
  if (rest.empty()) return false;
  std::int64_t magnitude = 0;
  for (char ch : rest) {
    int digit = DigitValue(ch);
    if (digit >= base) return false;
    magnitude = magnitude * base + digit;
    // 2147483648 itself must pass, because with a minus sign it is the smallest 32-bit value; the
    // range check below refuses it without one. Stopping here also keeps a long row of digits from
    // overflowing the 64-bit sum.
    if (magnitude > std::int64_t{1} << 31) return false;
  }
  std::int64_t signed_value = negative ? -magnitude : magnitude;
  if (signed_value > std::numeric_limits<std::int32_t>::max() ||
      signed_value < std::numeric_limits<std::int32_t>::min())
    return false;
  value = static_cast<std::int32_t>(signed_value);
  return true;
}

std::int32_t StrToNum(const ShortStr& text) {
  std::int32_t value = 0;
  return ParseNumber(text, value) ? value : 0;
}

ShortStr NumToStr(std::int32_t value) { return ShortStr(std::to_string(value)); }

ShortStr TwoDigits(std::int32_t value) {
  ShortStr digits = NumToStr(value);
  if (digits.size() == 1) return "0" + digits;
  // Longer numbers keep their first two characters: 123 gives "12".
  return digits.substr(0, 2);
}
