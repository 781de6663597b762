// The command line: "--ascii", "--silent", "--cp437", "--utf8", the help words,
// "--version" or "-V", and for callers of a bulletin board "--door FILE",
// "--telnet", "--music", "--time MINUTES" and "--idle MINUTES". Switches are
// compared after lowering A to Z; anything else is ignored.
#pragma once

#include <string>

enum class TerminalEncoding { Ask, Cp437, Utf8 };

struct CommandLine {
  bool ascii = false;
  bool silent = false;
  bool help = false;
  bool version = false;
  TerminalEncoding encoding = TerminalEncoding::Ask;
  std::string door_file;     // --door: the drop file's path, as given
  bool telnet = false;       // --telnet: standard input and output are one telnet connection
  bool music = false;        // --music: callers get the music too
  double time_minutes = -1;  // --time; -1 when not given
  double idle_minutes = -1;  // --idle; -1 when not given
  std::string error;         // what is wrong with the line, as "--time: ..."; empty when nothing
};

// Reads the arguments from the first to the last; a help word or the version
// switch stops the reading (the program ends with the help text or the version
// before anything else happens), so the first of them wins.
CommandLine ReadCommandLine(int argc, char** argv);
// A number of minutes as the command line takes it: digits with an optional
// fraction ("1.5", "0.05"), more than 0 and at most a year.
bool ParseMinutes(const std::string& text, double& minutes);
