// The type-out writer: each character goes through the three glow colours in
// place before the next one starts.
#include "widgets/type_writer.h"

#include "console/console.h"

namespace {
constexpr std::uint8_t kGlowColours[] = {7, 4, 12};
constexpr std::uint16_t kGlowStepMs = 20;
}  // namespace

void TypeChar(int x, int y, char ch) {
  for (std::uint8_t colour : kGlowColours) {
    MoveTo(x, y);
    SetForeground(colour);
    WriteText(std::string_view(&ch, 1));
    SleepMs(kGlowStepMs);
  }
}

void TypeText(int x, int y, const ShortStr& text) {
  for (std::size_t i = 0; i < text.size(); ++i) TypeChar(x + static_cast<int>(i), y, text[i]);
}
