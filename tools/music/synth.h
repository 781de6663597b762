// Instrument synthesis: turns a recipe (key/value text from the song
// description) into a sample. Everything is computed from the recipe and a
// fixed-seed generator, so the same recipe always gives the same frames.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "song.h"

namespace vesk::music {

// Renders the recipe. A non-zero frame count replaces the recipe's length
// (used to fit a module to its size). Throws std::runtime_error on a bad
// recipe.
Sample Synthesize(const std::string& key, const std::map<std::string, std::string>& recipe, size_t framesOverride = 0);

}  // namespace vesk::music
