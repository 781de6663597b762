// StrToNum and the other readers of pipe codes in texts, checked against the
// rules they follow: StrToNum against a plain reading of the number format,
// NumToStr against StrToNum, and the pipe-code measures against each other.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_console.h"
#include "util/string_utils.h"

namespace {

// The number format read the simple way: blanks and tabs, a sign, a base mark,
// digits of that base, nothing after; a value beyond 32 bits gives no number.
bool ReadNumber(std::string_view text, std::int64_t& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (text.substr(i, 2) == "0x" || text.substr(i, 2) == "0X") {
    base = 16;
    i += 2;
  } else if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i < text.size() && text[i] == '%') {
    base = 2;
    ++i;
  } else if (i < text.size() && text[i] == '&') {
    base = 8;
    ++i;
  }
  if (i == text.size()) return false;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    int digit = 99;
    if (ch >= '0' && ch <= '9') digit = ch - '0';
    if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
    if (digit >= base) return false;
    magnitude = magnitude * base + digit;
    if (magnitude > (std::int64_t{1} << 31)) return false;
  }
  value = negative ? -magnitude : magnitude;
  return value >= INT32_MIN && value <= INT32_MAX;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ShortStr text(std::string_view(reinterpret_cast<const char*>(data), size));

  std::int64_t expected = 0;
  const bool is_number = ReadNumber(text.view(), expected);
  std::int32_t value = -1;
  FUZZ_CHECK(ParseNumber(text, value) == is_number);
  FUZZ_CHECK(StrToNum(text) == (is_number ? expected : 0));
  if (is_number) {
    FUZZ_CHECK(value == expected);
    FUZZ_CHECK(StrToNum(NumToStr(value)) == value);
  }
  if (size >= 4) {
    std::int32_t n;
    std::memcpy(&n, data, sizeof n);
    FUZZ_CHECK(StrToNum(NumToStr(n)) == n);
    FUZZ_CHECK(TwoDigits(n).size() == 2);
  }

  // VisibleLength takes out whole pipe triples; RemovePipeColours takes out
  // colour codes only, so a text without a pipe comes back as it was.
  const ShortStr plain = RemovePipeColours(text);
  const std::size_t visible = VisibleLength(text);
  FUZZ_CHECK(visible <= text.size() && (text.size() - visible) % 3 == 0);
  FUZZ_CHECK((text.size() - plain.size()) % 3 == 0);
  if (text.view().find('|') == std::string_view::npos) {
    FUZZ_CHECK(plain == text);
    FUZZ_CHECK(visible == text.size());
  }
  return 0;
}
