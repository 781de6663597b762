// LineEdit: a one-line text editor in place on the screen, with a field that
// scrolls sideways when the text is wider than it, the usual editing keys and
// word moves. It takes its keys from the one keyboard and ends on Enter, and on
// Esc where the caller asks for it.
#pragma once

#include <cstdint>

#include "util/short_string.h"

// Edits `initial` in a field of `width` columns at (x, y) and returns the text
// when Enter is pressed. The text holds at most `max_length` characters, and
// never more than 80. Empty parts of the field show `fill` in `fill_attr`.
// With `escaped` given, Esc ends the editing too and sets it (false after Enter);
// without it Esc is ignored.
ShortStr LineEdit(std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t max_length, char fill,
                  std::uint8_t fill_attr, std::uint8_t text_attr, const ShortStr& initial, bool* escaped = nullptr);
