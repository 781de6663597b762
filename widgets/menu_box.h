// TMenuBox: a framed rectangle in one of eight frame styles, raised or sunken,
// with an optional title in its top edge and a drop shadow; and DrawPanel, a
// window with a title bar around a sunken box. They draw and forget: nothing
// under them is saved, their callers save and restore the screen.
#pragma once

#include <cstdint>

#include "util/short_string.h"

// Title placements of TMenuBox::CaptionAlign.
namespace Caption {
constexpr std::uint8_t Centred = 0;
constexpr std::uint8_t Left = 1;
constexpr std::uint8_t Right = 2;
constexpr std::uint8_t EdgeCentred = 4;  // 4 to 6 cover the whole top edge, corners included
constexpr std::uint8_t EdgeLeft = 5;
constexpr std::uint8_t EdgeRight = 6;
}  // namespace Caption

class TMenuBox {
 public:
  TMenuBox() = default;
  ~TMenuBox() = default;

  // Draws the box with corners (x1, y1) and (x2, y2), its title and its shadow.
  // Parts past the screen edge are clamped by the output device.
  void Draw(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);

  std::uint8_t Style = 6;  // 1 to 8
  std::uint8_t TopLeftAttr = 127;
  bool Relief = true;  // false: the three attributes below become TopLeftAttr when drawn
  std::uint8_t BottomRightAttr = 120;
  std::uint8_t LowerCornerAttr = 127;
  std::uint8_t UpperCornerAttr = 120;
  bool DropShadow = true;
  std::uint8_t DropShadowAttr = 0;
  std::uint8_t CaptionAttr = 31;
  std::uint8_t CaptionAlign = Caption::Centred;
  ShortStr Caption;
  bool Sunken = false;

 private:
  void DrawCaption(int x1, int y1, int x2, int y2);
  void DrawShadow(int x1, int y1, int x2, int y2);
};

// A window from (x1, y1) to (x2, y2) on a background of `colour`: half-block
// edges, a title bar on row y1 + 1 for the caller's title and a sunken single
// line box inside.
void DrawPanel(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t colour);
