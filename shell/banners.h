// The help text of the command line and the exit banner.
#pragma once

#include "util/short_string.h"

// Writes the help text from the top of the cleared screen, gives the terminal
// its settings back and ends the process with status 0.
[[noreturn]] void ShowHelp();
void ShowExitBanner();
// A line the exit banner opens with (why a caller's visit ended); empty: none.
void SetExitNote(const ShortStr& note);
// The caller's handle, thanked in the exit banner; empty: nobody named.
void SetReaderName(const ShortStr& name);
