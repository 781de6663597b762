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
    "  --door FILE     : run as a bbs door, with the board's drop file",
    "  --telnet        : standard input and output are a telnet connection",
    "  --music         : play music for callers too (door and telnet)",
    "  --time MINUTES  : end a caller's visit after this long",
    "  --idle MINUTES  : let an idle caller go after this long (default 10)",
    "",
    kBoardLine,
    "",
};
ShortStr g_exit_note;
ShortStr g_reader_name;
}  // namespace

void SetExitNote(const ShortStr& note) { g_exit_note = note; }
void SetReaderName(const ShortStr& name) { g_reader_name = name; }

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
  if (!g_exit_note.empty()) {
    WriteLineText(ShortStr("   ") + g_exit_note);
    NewLine();
  }
  WriteLineText(">  VESK emag.");
  WriteLineText(ShortStr("   ") + kWebAddress);
  if (!g_reader_name.empty()) WriteLineText(ShortStr("   thanks for reading, ") + g_reader_name + "!");
  NewLine();
}
