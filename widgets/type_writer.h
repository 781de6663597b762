// The type-out writer: characters that glow up one at a time, each written three
// times in place in the glow colours light grey, red and light red, 20 ms apart.
// Used for the credit line under the logo.
#pragma once

#include <cstdint>

#include "util/short_string.h"

// Writes `ch` at (x, y) in each glow colour in turn; the foreground stays light
// red afterwards.
void TypeChar(int x, int y, char ch);
// TypeChar for each character of `text`, from column x to the right on row y.
void TypeText(int x, int y, const ShortStr& text);
