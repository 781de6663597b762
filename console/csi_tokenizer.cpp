// TCsiTokenizer: a three-state byte machine with a fixed-size parameter array.
#include "console/csi_tokenizer.h"

#include <cstdint>

namespace {

// Feed goes from Normal through EscapeSeen to InSequence, gathering digits in value_ and storing
// each number through EndParam. A finished sequence stays readable until the next ESC [ clears it.
constexpr std::uint8_t kEscape = '\x1b';

}  // namespace

void TCsiTokenizer::EndParam() {
  // Past the limit the number is dropped, but value_ is still cleared for the next one.
  if (sequence_.Count < TCsiSequence::kMaxParams) sequence_.Params[sequence_.Count++] = value_;
  value_ = 0;
  has_digits_ = false;
}

TCsiStep TCsiTokenizer::Feed(std::uint8_t byte) {
  switch (state_) {
    case TCsiState::Normal:
      if (byte != kEscape) return TCsiStep::Text;
      state_ = TCsiState::EscapeSeen;
      return TCsiStep::Swallowed;
    case TCsiState::EscapeSeen:
      if (byte == '[') {
        state_ = TCsiState::InSequence;
        sequence_ = TCsiSequence();
        value_ = 0;
        has_digits_ = false;
      } else {
        state_ = TCsiState::Normal;
      }
      return TCsiStep::Swallowed;
    case TCsiState::InSequence: break;
  }
  if (byte >= '0' && byte <= '9') {
    // The 64-bit step keeps the multiplication from overflowing before the clamp.
    const std::int64_t next = std::int64_t{value_} * 10 + (byte - '0');
    value_ = next > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(next);
    has_digits_ = true;
    return TCsiStep::Swallowed;
  }
  if (byte == ';' || byte == '?') {
    EndParam();
    return TCsiStep::Swallowed;
  }
  // "5m" stores its 5 here; "1;m" has no digits pending, so Count stays 1.
  if (has_digits_) EndParam();
  sequence_.Final = byte;
  state_ = TCsiState::Normal;
  return TCsiStep::Sequence;
}
