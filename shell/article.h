// An article: its header screen with the title, author and category written
// where the header carries its "!" field marks, and the text in the viewer below.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "util/short_string.h"

// One field mark found on the header screen.
struct TCoord {
  std::uint8_t X;     // column of the first mark cell
  std::uint8_t Y;     // row of the mark
  std::uint8_t Attr;  // attribute of the first mark cell
  std::uint8_t Len;   // mark cells in the run
};

// The marks of a header on screen, in reading order.
using TFieldMarks = std::vector<TCoord>;

struct TSession;

void ShowArticle(TSession& session, std::string_view key, const ShortStr& title, const ShortStr& author,
                 const ShortStr& category);
// Finds the runs of `mark` on the screen, blanks them with `fill` and answers them.
TFieldMarks ScanFieldMarks(char mark, char fill);
// Writes `text` into field `index` of `marks`; a field of several cells is
// padded or cut to fit.
void FillField(const TFieldMarks& marks, std::size_t index, const ShortStr& text);
