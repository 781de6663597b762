// Small ProTracker modules made byte by byte for the tests: four channels, one pattern, one looped square-wave
// sample held on channel 1 from the first row, so the module sounds from its first moment to its end.
#pragma once

#include <string>
#include <vector>

struct ModShape {
  int rows = 64;     // rows played before the pattern break ends the song (1 to 64)
  int speed = 6;     // ticks per row; at the default tempo a tick is 20 ms
  int period = 428;  // the note's Amiga period: a smaller one is a higher note
};

std::vector<unsigned char> MakeMod(const ModShape& shape = {});

// Seconds of music in a module of this shape, once through.
double ModSeconds(const ModShape& shape);

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes);
