// ShortStr: the byte string of at most 255 bytes that the whole magazine uses for
// texts, names and paths. Every operation that would make it longer keeps its
// first 255 bytes. It holds code page 437 bytes; it is not a C string and may
// contain zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ShortStr {
 public:
  static constexpr std::size_t kMaxLength = 255;

  ShortStr() = default;
  ShortStr(const char* text) { Assign(std::string_view(text)); }  // NOLINT: texts convert freely
  ShortStr(std::string_view text) { Assign(text); }               // NOLINT
  ShortStr(const std::string& text) { Assign(text); }             // NOLINT
  explicit ShortStr(char ch) { Assign(std::string_view(&ch, 1)); }

  std::size_t size() const { return length_; }
  std::size_t length() const { return length_; }
  bool empty() const { return length_ == 0; }
  const char* data() const { return bytes_; }
  const char* begin() const { return bytes_; }
  const char* end() const { return bytes_ + length_; }

  // 0-based access, as in the standard containers.
  const char& operator[](std::size_t index) const { return bytes_[index]; }
  char& operator[](std::size_t index) { return bytes_[index]; }
  // 0-based; a byte past the end reads as 0.
  unsigned char ByteAt(std::size_t index) const {
    return index < length_ ? static_cast<unsigned char>(bytes_[index]) : 0;
  }

  std::string_view view() const { return std::string_view(bytes_, length_); }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(bytes_, length_); }
  // A NUL-terminated copy for the platform calls (paths); a zero byte inside ends it early.
  std::string c_path() const { return std::string(bytes_, length_); }

  ShortStr& operator+=(std::string_view tail);
  ShortStr& operator+=(char ch) { return *this += std::string_view(&ch, 1); }
  void push_back(char ch) { *this += ch; }
  void clear() { length_ = 0; }
  // Keeps the first `count` bytes (nothing happens when it is already shorter).
  void Truncate(std::size_t count) {
    if (count < length_) length_ = static_cast<std::uint8_t>(count);
  }
  // 0-based, like std::string::substr; out-of-range parts are simply empty.
  ShortStr substr(std::size_t pos, std::size_t count = kMaxLength) const;
  // Removes `count` bytes at 0-based `pos`, and inserts `text` at 0-based `pos`.
  void Erase(std::size_t pos, std::size_t count);
  void Insert(std::size_t pos, std::string_view text);

  friend bool operator==(const ShortStr& a, const ShortStr& b) { return a.view() == b.view(); }
  friend bool operator==(const ShortStr& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const ShortStr& a, const char* b) { return a.view() == std::string_view(b); }

 private:
  void Assign(std::string_view text);

  std::uint8_t length_ = 0;
  char bytes_[kMaxLength] = {};
};

ShortStr operator+(const ShortStr& a, std::string_view b);
ShortStr operator+(const ShortStr& a, const ShortStr& b);
ShortStr operator+(const ShortStr& a, const char* b);
ShortStr operator+(const ShortStr& a, char b);
ShortStr operator+(const char* a, const ShortStr& b);
