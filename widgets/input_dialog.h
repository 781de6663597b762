// InputDialog: a fixed piece of block art with a prompt, a one-line editor and
// a YES/NO choice. The art is 55 columns wide from (x1, y1); x2 and y2 place the
// buttons and size the editor. It saves nothing under itself: the caller saves
// and restores the screen.
#pragma once

#include <cstdint>

#include "util/short_string.h"

// Asks for a line of text, edited in `answer` (kept whatever the choice), then for
// YES or NO, YES chosen at first; true for YES. Enter ends the text and Esc there
// cancels (false, no question); only Enter, Y or N end the choice.
bool InputDialog(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, const ShortStr& prompt,
                 ShortStr& answer);

// Writes one line of art that carries its own colour and cursor-forward
// sequences at (x, y), starting from attribute `attr`, so that the screen mirror
// holds the glyphs in their colours rather than the bytes of the sequences. Answers
// the attribute in force at the end of the line.
std::uint8_t WriteArtLine(int x, int y, std::uint8_t attr, const ShortStr& line);
