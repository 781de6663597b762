// Reading of the command line.
#include "shell/command_line.h"

#include "util/string_utils.h"

CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine result;
  for (int i = 1; i < argc; ++i) {
    ShortStr word = LowerStr(ShortStr(argv[i]));
    if (word == "--ascii") result.ascii = true;
    if (word == "--silent") result.silent = true;
    if (word == "--cp437") result.encoding = TerminalEncoding::Cp437;
    if (word == "--utf8") result.encoding = TerminalEncoding::Utf8;
    if (word == "--help" || word == "/h" || word == "-h" || word == "help") {
      result.help = true;
      break;
    }
  }
  return result;
}
