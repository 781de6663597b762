// AnsiViewer: shows one article file in a window of screen rows below a header
// the caller has drawn, scrolls it by line and by page, draws a reading-progress
// bar under the window, offers a help window and saves the article as plain text
// into the folder the settings name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "util/short_string.h"

// What the viewer is to know of the run that opens it.
struct TViewerSettings {
  bool Ascii = false;      // the progress bar in plain ASCII characters
  std::string SaveDir;     // the folder saved articles go into, ending in "/"
  bool SavingOff = false;  // a caller on a board: Ctrl-S writes nothing and says so
  // When set, answers true for a save target the magazine must not take (one of
  // its own scratch files); the save is then refused.
  std::function<bool(const std::string& path)> RefusesName;
};

// Settings of the progress bar; only the first five fields are read.
struct RecPercent {
  std::uint8_t Width;
  char RestChar;
  std::uint8_t RestAttr;
  char DoneChar;
  std::uint8_t DoneAttr;
  std::uint8_t Reserved[4];
};

// The bar settings for ASCII mode or ANSI mode.
RecPercent ViewerBarSettings(bool ascii);

// Cells of the bar already read, and the percentage read, for `shown` lines of
// `lines` (both rounded to the nearest, halves to even).
void PercentFill(const RecPercent& bar, int shown, int lines, int& filled, std::uint16_t& percent);
// The bar as text: the escape to DoneAttr, the done part, the escape to
// RestAttr, the rest. Sets the console attribute to 0, from which both escapes are made.
ShortStr PercentBar(const RecPercent& bar, int shown, int lines, std::uint16_t& percent);

// Shows `file_name` with rows first_row to last_row as the window until Esc, or
// Enter or N on a page that reaches the end. A missing file shows nothing.
void AnsiViewer(std::string_view file_name, std::uint8_t first_row, std::uint8_t last_row,
                const TViewerSettings& settings);
