// PipeColourCode: the one decision of what a pipe colour code is.
#include "util/pipe_code.h"

#include "util/short_string.h"
#include "util/string_utils.h"

// Turns the characters after a pipe into a colour number or -1. The rule flags are tested in
// order, and what the early checks leave goes to ParseNumber, whose failure leaves 0 and so gives
// no colour.
int PipeColourCode(std::string_view chars, unsigned rule) {
  chars = chars.substr(0, 2);
  if (chars.size() < 2 && (rule & kPipeAtTextEnd) == 0) return -1;
  if (chars == "00") return 0;
  if ((rule & kPipeDigitsOnly) != 0) {
    if (chars.size() < 2 || chars[0] < '0' || chars[0] > '9' || chars[1] < '0' || chars[1] > '9') return -1;
    const int n = (chars[0] - '0') * 10 + (chars[1] - '0');
    return n <= 23 ? n : -1;
  }
  if ((rule & kPipeNoBaseMarks) != 0 && !chars.empty() && (chars[0] == '&' || chars[0] == '$')) return -1;
  std::int32_t value = 0;
  const bool number = ParseNumber(ShortStr(chars), value);
  if ((rule & kPipeAnyByte) != 0) {
    // A negative pair wraps here: "-1" becomes 255.
    const int n = value & 0xFF;
    return n != 0 ? n : -1;
  }
  if ((rule & kPipeAnyZero) != 0 && number && value == 0) return 0;
  return value >= 1 && value <= 23 ? value : -1;
}
