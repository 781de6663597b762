// The five modules the magazine carries, as its tracks menu describes them.
#pragma once

#include <string>

struct ExpectedModule {
  const char* file;
  const char* song;  // description in the songs folder
  const char* type;  // libopenmpt's short type name
  const char* title;
  long bytes;
  double seconds;  // length of one pass
};

inline constexpr ExpectedModule kModules[] = {
    {"music1.xm", "music1.song", "xm", "blinded monarch", 35969, 3 * 60 + 12},
    {"music2.xm", "music2.song", "xm", "chip party", 86990, 4 * 60 + 18},
    {"music3.it", "music3.song", "it", "sparta external remix", 54067, 1 * 60 + 50},
    {"music4.s3m", "music4.song", "s3m", "aryx", 20800, 2 * 60 + 20},
    {"music5.s3m", "music5.song", "s3m", "mechanism eight", 745436, 6 * 60 + 25},
};

#include <ostream>

// Test names and failure messages show the file, not the raw bytes.
inline void PrintTo(const ExpectedModule& module, std::ostream* out) { *out << module.file; }
