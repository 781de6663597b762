// TMenuBox and DrawPanel.
#include "widgets/menu_box.h"

#include <algorithm>

#include "console/console.h"
#include "util/string_utils.h"

namespace {

// The eight frame characters of each style: top-left corner, top edge, top-right
// corner, left edge, right edge, bottom-left corner, bottom edge, bottom-right corner.
constexpr const char* kFrames[8] = {
    "\xDA\xC4\xBF\xB3\xB3\xC0\xC4\xD9",  // single line
    "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC",  // double line
    "\xD6\xC4\xB7\xBA\xBA\xD3\xC4\xBD",  // double sides, single top and bottom
    "\xD5\xCD\xB8\xB3\xB3\xD4\xCD\xBE",  // single sides, double top and bottom
    "\xDB\xDF\xDB\xDB\xDB\xDB\xDC\xDB",  // solid blocks
    "\xDB\xDF\xDC\xDB\xDB\xDF\xDC\xDB",  // blocks with half-block corners
    "        ",                          // a frame of spaces
    ".-.||`-'",                          // plain ASCII
};

enum FramePart { kTopLeft, kTop, kTopRight, kLeft, kRight, kBottomLeft, kBottom, kBottomRight };

ShortStr Run(char ch, int count) { return RepeatChar(ch, static_cast<std::uint8_t>(std::clamp(count, 0, 255))); }

void Put(int x, int y, std::uint8_t attr, const ShortStr& text) {
  if (!text.empty()) WriteAt(x, y, attr, text);
}

}  // namespace

void TMenuBox::Draw(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
  const char* frame = kFrames[std::clamp<int>(Style, 1, 8) - 1];
  int inside = x2 - x1 - 1;
  if (!Relief) {
    BottomRightAttr = TopLeftAttr;
    LowerCornerAttr = TopLeftAttr;
    UpperCornerAttr = TopLeftAttr;
  }
  // Raised: light top and left, dark right and bottom; sunken swaps them.
  std::uint8_t top_run = Sunken ? UpperCornerAttr : TopLeftAttr;
  std::uint8_t top_right = Sunken ? TopLeftAttr : UpperCornerAttr;
  std::uint8_t left_inside = Sunken ? BottomRightAttr : TopLeftAttr;
  std::uint8_t right_edge = Sunken ? TopLeftAttr : BottomRightAttr;
  std::uint8_t bottom_left = Sunken ? BottomRightAttr : LowerCornerAttr;
  std::uint8_t bottom_run = Sunken ? LowerCornerAttr : BottomRightAttr;

  Put(x1, y1, top_run, ShortStr(frame[kTopLeft]) + Run(frame[kTop], inside));
  Put(x2, y1, top_right, ShortStr(frame[kTopRight]));
  for (int y = y1 + 1; y <= y2 - 1; ++y) {
    Put(x1, y, left_inside, ShortStr(frame[kLeft]) + Run(' ', inside));
    Put(x2, y, right_edge, ShortStr(frame[kRight]));
  }
  Put(x1, y2, bottom_left, ShortStr(frame[kBottomLeft]));
  Put(x1 + 1, y2, bottom_run, Run(frame[kBottom], inside) + frame[kBottomRight]);

  DrawCaption(x1, y1, x2, y2);
  if (DropShadow) DrawShadow(x1, y1, x2, y2);
}

void TMenuBox::DrawCaption(int x1, int y1, int x2, int /*y2*/) {
  if (Caption.empty()) return;
  int length = static_cast<int>(Caption.size());
  int inside = x2 - x1 - 1;
  auto edge = static_cast<std::uint8_t>(std::clamp(x2 - x1 + 1, 0, 255));
  switch (CaptionAlign) {
    case Caption::Centred:
      // The division truncates towards zero, so a title wider than the box hangs out on both sides.
      Put(x1 + 1 + (inside - length) / 2, y1, CaptionAttr, Caption);
      break;
    case Caption::Left: Put(x1 + 1, y1, CaptionAttr, Caption); break;
    case Caption::Right: Put(x2 - length, y1, CaptionAttr, Caption); break;
    case Caption::EdgeCentred: Put(x1, y1, CaptionAttr, PadCentre(Caption, edge, ' ')); break;
    case Caption::EdgeLeft: Put(x1, y1, CaptionAttr, PadRight(Caption, edge, ' ')); break;
    case Caption::EdgeRight: Put(x1, y1, CaptionAttr, PadLeft(Caption, edge, ' ')); break;
    default: break;
  }
}

// The shadow keeps the characters under it and only darkens them. Shadow cells
// past the screen edge are left out: clamped onto the last column or row they
// would blank the box's own edge there.
void TMenuBox::DrawShadow(int x1, int y1, int x2, int y2) {
  auto shade = [this](int x, int y) {
    if (x >= 1 && x <= 80 && y >= 1 && y <= 25) WriteAt(x, y, DropShadowAttr, ShortStr(CellChar(x, y)));
  };
  for (int y = y1 + 1; y <= y2 + 1; ++y)
    for (int x = x2 + 1; x <= x2 + 2; ++x) shade(x, y);
  for (int x = x1 + 2; x <= x2 + 2; ++x) shade(x, y2 + 1);
}

namespace {

void PanelText(int x, int y, std::uint8_t attr, const ShortStr& text) {
  SetAttribute(attr);
  MoveTo(x, y);
  WriteText(text);
}

}  // namespace

void DrawPanel(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t colour) {
  int width = x2 - x1 + 1;
  PanelText(x1, y1, static_cast<std::uint8_t>(colour * 16 + 15), Run('\xDC', width));
  for (int y = y1 + 1; y <= y2 - 1; ++y) PanelText(x1, y, 127, "\xDD");
  PanelText(x1, y2, static_cast<std::uint8_t>(colour * 16 + 8), Run('\xDF', width));
  for (int y = y1 + 1; y <= y2 - 1; ++y) PanelText(x2, y, 120, "\xDE");
  for (int y = y1 + 1; y <= y2 - 1; ++y) PanelText(x1 + 1, y, 112, Run(' ', width - 2));
  // The title bar.
  PanelText(x1, y1 + 1, 31, "\xDD");
  PanelText(x2, y1 + 1, 24, "\xDE");
  PanelText(x1 + 1, y1 + 1, 24, Run(' ', width - 2));
  SetAttribute(7);

  TMenuBox box;
  box.Style = 1;
  box.DropShadow = false;
  box.Sunken = true;
  box.Draw(static_cast<std::uint8_t>(x1 + 1), static_cast<std::uint8_t>(y1 + 2), static_cast<std::uint8_t>(x2 - 1),
           static_cast<std::uint8_t>(y2 - 1));
}
