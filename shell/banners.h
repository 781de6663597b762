// The help text of the command line, the version line and the exit banner.
#pragma once

#include <string_view>

// Writes the help text from the top of the cleared screen, gives the terminal
// its settings back and ends the process with status 0.
[[noreturn]] void ShowHelp();
// The help text as plain lines on standard output, for a pipe or a file: no
// screen codes, and no device is made, so no terminal is touched. Ends the
// process with status 0, or 1 when standard output refuses the text.
[[noreturn]] void PrintHelp();
// "vesk VERSION" on standard output, nothing else; ends the process like
// PrintHelp.
[[noreturn]] void PrintVersion();
// The exit banner's own lines, the same on every way out: the exit sequence
// writes them through the console, the termination handler straight to the
// terminal.
inline constexpr char kBannerTitle[] = ">  VESK emag.";
inline constexpr char kBannerAddress[] = "   https://vesk.example";
// The banner, opened by `note` (why a caller's visit ended) and closed by a
// thanks to `reader_name` (the caller's handle), each only when not empty.
void ShowExitBanner(std::string_view note, std::string_view reader_name);
