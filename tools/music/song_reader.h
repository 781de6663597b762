// Reads a song description: a line-oriented text that names the module,
// defines instruments by synthesis recipe, phrases of rows in tracker
// notation, patterns built from phrases, and the order list.
#pragma once

#include <string>

#include "song.h"

namespace vesk::music {

// Parses the text; throws std::runtime_error naming the line on bad input.
Song ReadSong(const std::string& text);

// Parses one note name ("C-5", "F#3"); -1 when it is not one.
int ParseNoteName(const std::string& name);

}  // namespace vesk::music
