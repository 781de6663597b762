// Little-endian byte buffer for the module writers, with fixed-width text
// fields and back-patching of offsets written before their target is known.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::music {

class ByteWriter {
 public:
  void U8(int value) { bytes_.push_back(static_cast<uint8_t>(value)); }
  void U16(int value) {
    U8(value & 0xFF);
    U8((value >> 8) & 0xFF);
  }
  void U32(uint32_t value) {
    U16(static_cast<int>(value & 0xFFFF));
    U16(static_cast<int>(value >> 16));
  }
  // Writes the text cut or padded with `pad` to exactly `width` bytes.
  void Text(const std::string& text, size_t width, char pad = '\0') {
    for (size_t i = 0; i < width; ++i) U8(i < text.size() ? static_cast<unsigned char>(text[i]) : pad);
  }
  void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  void Align(size_t boundary) {
    while (bytes_.size() % boundary) U8(0);
  }
  void Append(const std::vector<uint8_t>& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }

  void PatchU8(size_t at, int value) { bytes_[at] = static_cast<uint8_t>(value); }
  void PatchU16(size_t at, int value) {
    bytes_[at] = static_cast<uint8_t>(value & 0xFF);
    bytes_[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
  }
  void PatchU32(size_t at, uint32_t value) {
    PatchU16(at, static_cast<int>(value & 0xFFFF));
    PatchU16(at + 2, static_cast<int>(value >> 16));
  }

  size_t Size() const { return bytes_.size(); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace vesk::music
