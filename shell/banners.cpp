// The help text, the version line and the exit banner.
#include "shell/banners.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/terminal_mode.h"
#include "shell/version.h"

namespace {
// The makers' bulletin board and the magazine's web address.
constexpr const char* kBoardLine = "  vesk hq - bbs.vesk.example:2323";

// Every line after the first, which carries the version.
const char* const kHelpLines[] = {
    "",
    "  use the following switches if you are having problem with music",
    "  or ansi graphics display.",
    "",
    "  --help, /h, -h  : this screen... obviously.",
    "  --version, -V   : the version, and nothing else",
    "  --silent        : no music for you :p",
    "  --ascii         : no special chars for you, only ascii chars",
    "  --cp437         : raw pc glyphs, for pc fonts; latin-1 has none: use --ascii",
    "  --utf8          : special chars sent as utf-8, for modern terminals",
    "  --door FILE     : run as a bbs door, with the board's drop file",
    "  --telnet        : standard input and output are a telnet connection",
    "  --music         : play music for callers too (door and telnet)",
    "  --time MINUTES  : end a caller's visit after this long",
    "  --idle MINUTES  : let an idle caller go after this long (default 10)",
    "",
    "  in menus   : arrows pgup pgdn home end, enter opens, esc back, x quits,",
    "               t tracks, p music off/on, h help, a ansi/ascii, + - art pace",
    "  in articles: the same moves, esc, enter or n next page, ctrl-s save, f1 help",
    "",
    kBoardLine,
    "",
};

std::string HelpTitle() { return std::string("[]  v e s k   m a g a z i n e   ") + kVeskVersion; }

// Writes `text` whole to standard output and ends the process: status 0, or 1
// with one line on standard error when the output cannot take it.
[[noreturn]] void PrintAndExit(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(1, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const std::string line = std::string("vesk: standard output: ") + strerror(written < 0 ? errno : EIO) + "\n";
      if (write(2, line.data(), line.size()) < 0) {
        // Nothing is left to tell it to.
      }
      std::_Exit(1);
    }
    done += static_cast<std::size_t>(written);
  }
  std::_Exit(0);
}
}  // namespace

void ShowHelp() {
  // Written on the terminal's own screen, where it stays after the end.
  ConOut->LeavePage();
  WriteLineText(HelpTitle());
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

void PrintHelp() {
  std::string text = HelpTitle() + "\n";
  for (const char* line : kHelpLines) text += std::string(line) + "\n";
  PrintAndExit(text);
}

void PrintVersion() { PrintAndExit(std::string("vesk ") + kVeskVersion + "\n"); }

void ShowExitBanner(std::string_view note, std::string_view reader_name) {
  NewLine();
  if (!note.empty()) {
    WriteLineText("   " + std::string(note));
    NewLine();
  }
  WriteLineText(kBannerTitle);
  WriteLineText(kBannerAddress);
  if (!reader_name.empty()) WriteLineText("   thanks for reading, " + std::string(reader_name) + "!");
  NewLine();
}
