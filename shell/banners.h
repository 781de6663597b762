// The help text of the command line and the exit banner.
#pragma once

// Writes the help text from the top of the cleared screen, gives the terminal
// its settings back and ends the process with status 0.
[[noreturn]] void ShowHelp();
void ShowExitBanner();
