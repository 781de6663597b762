// A terminal emulator fed the bytes the output device wrote, so a test can see
// what a reader's terminal shows and compare it with the screen mirror.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>

#include "console/cp437.h"

class VtermScreen {
 public:
  // `utf8` false: every byte is a glyph of its own, as raw code page 437 output reaches a terminal.
  explicit VtermScreen(bool utf8 = true) : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~VtermScreen() { vterm_free(vt_); }
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // The glyph at (x, y) as a code point; an empty cell reads as a blank.
  std::uint32_t Glyph(int x, int y) const {
    VTermScreenCell cell = Cell(x, y);
    return cell.chars[0] == 0 ? ' ' : cell.chars[0];
  }
  // The cell's colours in the PC attribute convention: bold is the bright
  // foreground bit, blink the bright background bit. -1 for a colour that is
  // neither the default nor one of the sixteen.
  int Attr(int x, int y) const {
    VTermScreenCell cell = Cell(x, y);
    int fg = Colour(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg), 7);
    int bg = Colour(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg), 0);
    if (fg < 0 || bg < 0) return -1;
    return (cell.attrs.bold ? 8 : 0) | fg | (bg << 4) | (cell.attrs.blink ? 128 : 0);
  }
  // Whether cell (x, y) shows `ch` in `attr` as the PC would.
  bool Shows(int x, int y, char ch, std::uint8_t attr) const {
    return Glyph(x, y) == Cp437ToUnicode(static_cast<std::uint8_t>(ch)) && Attr(x, y) == attr;
  }

 private:
  VTermScreenCell Cell(int x, int y) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &cell);
    return cell;
  }
  static int Colour(const VTermColor& colour, bool is_default, int default_index) {
    if (is_default) return default_index;
    // The terminal numbers colours the ANSI way (1 red, 4 blue), the PC the other way round.
    constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 8) return kAnsiToPc[colour.indexed.idx];
    // SGR 90-97: the bright colours, as a UTF-8 terminal gets them.
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) return kAnsiToPc[colour.indexed.idx - 8] | 8;
    return -1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
};
