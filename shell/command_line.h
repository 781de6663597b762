// The command line: "--ascii", "--silent", "--cp437", "--utf8" and the help
// words, compared after lowering A to Z; anything else is ignored.
#pragma once

enum class TerminalEncoding { Ask, Cp437, Utf8 };

struct CommandLine {
  bool ascii = false;
  bool silent = false;
  bool help = false;
  TerminalEncoding encoding = TerminalEncoding::Ask;
};

// Reads the arguments from the first to the last; a help word stops the reading
// (the program ends with the help text before anything else happens).
CommandLine ReadCommandLine(int argc, char** argv);
