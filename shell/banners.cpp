// The help text and the exit banner.
#include "shell/banners.h"

#include <cstdlib>

#include "console/console.h"
#include "console/terminal_mode.h"

namespace {
// The makers' bulletin board and the magazine's web address.
constexpr const char* kBoardLine = "  vesk hq - bbs.vesk.example:2323";
constexpr const char* kWebAddress = "https://vesk.example";

const char* const kHelpLines[] = {
    "[]  v e s k   m a g a z i n e",
    "",
    "  use the following switches if you are having problem with music",
    "  or ansi graphics display.",
    "",
    "  --help, /h, -h  : this screen... obviously.",
    "  --silent        : no music for you :p",
    "  --ascii         : no special chars for you, only ascii chars",
    "  --cp437         : special chars sent raw, for terminals with the pc font",
    "  --utf8          : special chars sent as utf-8, for modern terminals",
    "",
    kBoardLine,
    "",
};
}  // namespace

void ShowHelp() {
  for (const char* line : kHelpLines) {
    if (*line == '\0')
      NewLine();
    else
      WriteLineText(line);
  }
  FlushConsole();
  RestoreTerminalNow();
  std::_Exit(0);
}

void ShowExitBanner() {
  NewLine();
  WriteLineText(">  VESK emag.");
  WriteLineText(ShortStr("   ") + kWebAddress);
  NewLine();
}
