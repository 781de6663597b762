// The three module formats. Each writer takes a finished song (samples
// rendered) and returns the file's bytes; it throws std::runtime_error when
// the song uses something the format cannot hold.
#pragma once

#include <cstdint>
#include <vector>

#include "song.h"

namespace vesk::music {

std::vector<uint8_t> WriteXm(const Song& song);
std::vector<uint8_t> WriteS3m(const Song& song);
std::vector<uint8_t> WriteIt(const Song& song);

}  // namespace vesk::music
