// TBar: the vertical lightbar list behind every menu of the magazine. It draws a
// window of items with the highlighted one in its own colours, runs a case wave
// along the highlighted text while it waits, moves with the cursor keys, jumps to
// items by typed text and ends on Enter, Esc, Left or Right. It owns no screen
// area around its rectangle and takes its keys from the one keyboard.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "util/short_string.h"

struct TBItem {
  ShortStr Text;   // may hold pipe colour codes
  ShortStr Extra;  // empty when added; the bar never reads it
};

// Results of Run other than an item index.
namespace BarResult {
constexpr std::int32_t Escape = -998;
constexpr std::int32_t Left = -996;
constexpr std::int32_t Right = -995;
}  // namespace BarResult

class TBar {
 public:
  TBar();
  ~TBar();
  TBar(const TBar&) = delete;
  TBar& operator=(const TBar&) = delete;

  void AddItem(const ShortStr& text);
  // Shows the list with its first row at (x, y), `height` rows of `width`
  // columns, item `start` highlighted, until Enter (the index), Esc (-998),
  // Left (-996) or Right (-995). Needs at least one item and start >= 0.
  std::int32_t Run(std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t height, std::int32_t start);

  std::int32_t Current = 0;
  ShortStr HiColor = "|23|00";
  ShortStr LoColor = "|07|16";
  std::int32_t Count = 0;
  ShortStr SearchText;
  bool ShowScroll = false;
  char ScrollChar = '\xB0';
  char ThumbChar = '\xB2';
  std::uint8_t ScrollAttr = 8;
  std::uint8_t ThumbAttr = 15;
  std::uint8_t WaveLowerAttr = 15;
  std::uint8_t WaveUpperAttr = 15;
  std::uint8_t SearchX = 0;  // 0: the type-ahead text is not shown
  std::uint8_t SearchY = 0;
  std::uint8_t SearchAttr = 7;
  std::int32_t SearchPos = 0;
  std::vector<TBItem> Items;
  std::function<void(std::int32_t index)> OnHighlight;
  std::function<void(std::int32_t index)> OnSelect;
  // Called for every ordinary key, Esc and Enter included; the list is redrawn after it.
  std::function<void(char key, std::int32_t index)> OnKey;
  bool ShowArrows = false;
  std::uint8_t ArrowX = 1;
  std::uint8_t ArrowY = 1;
  std::uint8_t ArrowAttr = 7;

 private:
  // Window geometry and animation state of the run in progress.
  struct RunState {
    int x = 1;
    int y = 1;
    int width = 0;
    int height = 0;
    std::int32_t top = 0;
    std::size_t wave_pos = 1;
    bool upper_pass = false;
    char arrows[2] = {' ', ' '};
    std::int32_t result = -1;
    bool finished = false;
  };

  void DrawItem(std::int32_t index, bool highlighted);
  void Redraw();
  void DrawScrollBar();
  void UpdateArrows();
  void WaveStep();
  void Search();
  void HandleExtended(std::uint8_t code);
  void HandleOrdinary(std::uint8_t key);

  RunState run_;
};
