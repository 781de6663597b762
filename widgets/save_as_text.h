// Saving an article as plain text: its lines with the pipe colour codes and the
// ANSI colour sequences taken out. An existing file is never overwritten.
#pragma once

#include <string_view>

#include "util/short_string.h"

// Copies `source` to a new file `target`, line by line (a line ends at LF, CR or
// CR LF and is cut to 255 characters), without colour codes, each line ending in
// LF. False, and nothing left behind, when the source is missing, the target
// already exists or a write fails.
bool SaveAsText(std::string_view source, std::string_view target);
// The same, with the reason of a failure as an errno value in `error` (EEXIST
// for a name that is taken, a symbolic link included; 0 on success).
bool SaveAsText(std::string_view source, std::string_view target, int& error);

// The text without its ANSI sequences: from each ESC up to and including the
// next "m" (or the end of the text).
ShortStr StripAnsiColours(const ShortStr& text);

// Whether a name the reader typed may be used as a file name inside one folder:
// not empty, not "." or "..", no "/" and no control byte.
bool IsSafeFileName(const ShortStr& name);
