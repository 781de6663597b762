// Renders a song's instruments and writes it in its format. When the song
// asks for a size, the fill instrument's sample length is chosen so the
// file comes out at exactly that many bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "song.h"

namespace vesk::music {

std::vector<uint8_t> BuildModule(Song& song);

}  // namespace vesk::music
