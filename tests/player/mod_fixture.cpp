/*
 * Builds a ProTracker module in one zeroed buffer and fills in only the fields that matter: title,
 * sample headers, order list, one or two pattern cells and the waveform. ModShape sets pitch,
 * speed and length, ModSeconds derives the playing time from the same shape, and WriteFile puts
 * the bytes on disk.
 */
#include "mod_fixture.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int kChannels = 4;
constexpr int kSampleBytes = 32;

// Words are stored high byte first: 428 becomes 01 AC.
void PutWord(std::vector<unsigned char>& out, std::size_t at, int value) {
  out[at] = static_cast<unsigned char>(value >> 8);
  out[at + 1] = static_cast<unsigned char>(value & 0xFF);
}

// A pattern cell: sample number, period, effect and its parameter.
void PutCell(std::vector<unsigned char>& out, std::size_t at, int sample, int period, int effect, int param) {
  // The sample number is split: its high four bits share a byte with the top of the period, its
  // low four with the effect. Sample 1, period 428, effect 0xF, parameter 6 become 01 AC 1F 06.
  out[at] = static_cast<unsigned char>((sample & 0xF0) | ((period >> 8) & 0x0F));
  out[at + 1] = static_cast<unsigned char>(period & 0xFF);
  out[at + 2] = static_cast<unsigned char>(((sample & 0x0F) << 4) | (effect & 0x0F));
  out[at + 3] = static_cast<unsigned char>(param);
}

}  // namespace

std::vector<unsigned char> MakeMod(const ModShape& shape) {
  // Title, 31 sample headers of 30 bytes, song length and restart byte, 128 orders and the tag:
  // 1084 bytes.
  const std::size_t header = 20 + 31 * 30 + 2 + 128 + 4;
  const std::size_t pattern = 64 * kChannels * 4;
  std::vector<unsigned char> out(header + pattern + kSampleBytes, 0);
  std::memcpy(out.data(), "vesk test tone", 14);

  std::size_t sample1 = 20;
  std::memcpy(out.data() + sample1, "square", 6);
  PutWord(out, sample1 + 22, kSampleBytes / 2);                    // length in words
  out[sample1 + 24] = 0;                                           // finetune
  out[sample1 + 25] = 64;                                          // full volume
  PutWord(out, sample1 + 26, 0);                                   // loop start
  PutWord(out, sample1 + 28, kSampleBytes / 2);                    // loop the whole sample
  for (int i = 1; i < 31; ++i) PutWord(out, 20 + i * 30 + 28, 1);  // empty samples: no loop

  std::size_t song = 20 + 31 * 30;
  out[song] = 1;        // one order
  out[song + 1] = 127;  // restart byte, unused
  out[song + 2] = 0;    // order 0 plays pattern 0
  std::memcpy(out.data() + song + 130, "M.K.", 4);

  std::size_t cells = header;
  // Effect 0xF sets ticks per row only for parameters below 32; from there on it sets the tempo,
  // and ModSeconds would no longer hold.
  PutCell(out, cells, 1, shape.period, 0xF, shape.speed);
  if (shape.rows < 64) {
    // Rows count from 0: with 4 rows the break goes into row 3, 48 bytes into the pattern. A full
    // 64 rows end without one.
    std::size_t last_row = cells + static_cast<std::size_t>(shape.rows - 1) * kChannels * 4;
    PutCell(out, last_row + 4, 0, 0, 0xD, 0);  // pattern break on channel 2 ends the song there
  }

  std::size_t data = header + pattern;
  for (int i = 0; i < kSampleBytes; ++i) out[data + i] = static_cast<unsigned char>(i < kSampleBytes / 2 ? 100 : -100);
  return out;
}

// 64 rows at speed 6 last 7.68 s; 4 rows at speed 3 last 0.24 s.
double ModSeconds(const ModShape& shape) { return shape.rows * shape.speed * 0.02; }

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path);
  std::size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (written != bytes.size()) throw std::runtime_error("short write to " + path);
}
