// ShortStr: bounded byte string; see the header.
#include "util/short_string.h"

#include <algorithm>
#include <cstring>

// Keeps a length byte and a fixed buffer in step, dropping what does not fit. Construction from
// text and Insert store through Assign, while the + operators build on +=. Bytes past length_ may
// be left over from a longer text, so length_ alone marks the end.
void ShortStr::Assign(std::string_view text) {
  length_ = static_cast<std::uint8_t>(std::min(text.size(), kMaxLength));
  if (length_ > 0) std::memcpy(bytes_, text.data(), length_);
}

ShortStr& ShortStr::operator+=(std::string_view tail) {
  std::size_t room = kMaxLength - length_;
  std::size_t count = std::min(room, tail.size());
  // memmove, because `tail` may be a view of this same string.
  if (count > 0) std::memmove(bytes_ + length_, tail.data(), count);
  length_ = static_cast<std::uint8_t>(length_ + count);
  return *this;
}

ShortStr ShortStr::substr(std::size_t pos, std::size_t count) const {
  // This also keeps `length_ - pos` from wrapping around.
  if (pos >= length_) return ShortStr();
  return ShortStr(std::string_view(bytes_ + pos, std::min(count, length_ - pos)));
}

void ShortStr::Erase(std::size_t pos, std::size_t count) {
  if (pos >= length_) return;
  count = std::min(count, length_ - pos);
  std::memmove(bytes_ + pos, bytes_ + pos + count, length_ - pos - count);
  length_ = static_cast<std::uint8_t>(length_ - count);
}

void ShortStr::Insert(std::size_t pos, std::string_view text) {
  if (pos > length_) pos = length_;
  // Joined outside the buffer, since the total may exceed 255: inserting 10 bytes at the front of
  // 250 drops the last 5.
  std::string joined(bytes_, pos);
  joined.append(text);
  joined.append(bytes_ + pos, length_ - pos);
  Assign(joined);
}

ShortStr operator+(const ShortStr& a, std::string_view b) {
  ShortStr result = a;
  result += b;
  return result;
}
ShortStr operator+(const ShortStr& a, const ShortStr& b) { return a + b.view(); }
ShortStr operator+(const ShortStr& a, const char* b) { return a + std::string_view(b); }
ShortStr operator+(const ShortStr& a, char b) { return a + std::string_view(&b, 1); }
ShortStr operator+(const char* a, const ShortStr& b) { return ShortStr(a) + b.view(); }
