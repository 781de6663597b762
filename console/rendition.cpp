// The SGR attribute rule and the ANSI/PC colour table.
#include "console/rendition.h"

namespace {

// ANSI colour k is PC colour kAnsiToPc[k]; the table is its own inverse.
constexpr std::uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::uint8_t AnsiToPcColour(int ansi_index) { return kAnsiToPc[ansi_index & 7]; }

std::uint8_t PcToAnsiColour(int pc_colour) { return kAnsiToPc[pc_colour & 7]; }

std::uint8_t ApplyRendition(std::uint8_t attr, std::int32_t n) {
  if (n == 0) return 7;
  if (n == 1) return static_cast<std::uint8_t>(attr | 8);
  if (n == 5) return static_cast<std::uint8_t>(attr | 128);
  if (n == 7) {
    const std::uint8_t plain = attr & 247;  // reverse video drops the bright bit
    return static_cast<std::uint8_t>(((plain >> 4) & 7) | ((plain & 7) << 4) | (plain & 128));
  }
  if (n >= 30 && n <= 37) return static_cast<std::uint8_t>((attr & 248) | AnsiToPcColour(n - 30));
  if (n >= 40 && n <= 47) return static_cast<std::uint8_t>((attr & 15) | (AnsiToPcColour(n - 40) << 4));
  return attr;
}

std::uint8_t ApplyRenditions(std::uint8_t attr, const TCsiSequence& sequence) {
  if (sequence.Count == 0) return 7;
  for (int i = 0; i < sequence.Count; ++i) attr = ApplyRendition(attr, sequence.Params[i]);
  return attr;
}
