// The magazine's entry: devices, command line, terminal encoding, player, logo,
// main menu, and the exit sequence on the way out.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "ansi/ansi_display.h"
#include "console/console.h"
#include "console/terminal_probe.h"
#include "shell/banners.h"
#include "shell/command_line.h"
#include "shell/door_mode.h"
#include "shell/exit_steps.h"
#include "shell/logo.h"
#include "shell/main_menu.h"
#include "shell/music_player.h"
#include "shell/scratch_files.h"
#include "shell/session.h"
#include "shell/shutdown.h"
#include "shell/size_notice.h"
#include "util/file_access.h"
#include "util/platform.h"

namespace {

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The current folder ending in "/"; empty when its path cannot be read.
std::string CurrentFolder() {
  char here[PATH_MAX];
  if (getcwd(here, sizeof here) != nullptr && here[0] == '/') return WithSlash(here);
  return std::string();
}

// The executable's folder, or the current folder when its path cannot be read.
std::string FindProgramDir() {
  const std::string exe = ExePath();
  if (!exe.empty()) return WithSlash(PathPart(exe));
  const std::string here = CurrentFolder();
  return here.empty() ? "/" : here;
}

// The folder the reader started the magazine from, where saved articles go;
// "./" when its path cannot be read.
std::string CurrentFolderForSaves() {
  const std::string here = CurrentFolder();
  return here.empty() ? "./" : here;
}

// A caller's terminal answers over the connection, from farther away.
constexpr int kProbeMs = 200;
constexpr int kCallerProbeMs = 1000;

// The encoding of the output, and whether the terminal can show a redraw at
// once. Only a terminal can answer; a pipe or file gets the bytes as they are.
void ChooseEncoding(TerminalEncoding encoding, const DoorSession& door) {
  const bool terminal = door.telnet || (isatty(InputDescriptor()) && isatty(ConOut->Descriptor()));
  bool utf8 = encoding == TerminalEncoding::Utf8;
  if (encoding == TerminalEncoding::Ask && terminal) {
    ProbeAnswer answer = ProbeTerminal(*ConOut, *ConIn, door.telnet ? kCallerProbeMs : kProbeMs);
    utf8 = answer.utf8;
    ConOut->SetSyncSupported(answer.sync);
    // A slow link may answer after the wait: its answer still counts.
    ListenForLateAnswers(ConOut, !answer.answered, !answer.answered);
  } else if (terminal) {
    ConOut->SendNow("\x1b[?2026$p");
    ListenForLateAnswers(ConOut, false, true);
  }
  ConOut->SetUtf8(utf8);
}

// A bad command line or drop file: one line on standard error, before the
// terminal has seen a byte.
[[noreturn]] void RefuseToStart(const std::string& message) {
  WriteAll(2, message + "\n");
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine options = ReadCommandLine(argc, argv);
  // The version, and the help text for a pipe or a file, are plain text for
  // scripts and pagers: no device is made and no terminal is touched.
  if (options.version) PrintVersion();
  if (options.help && !isatty(1)) PrintHelp();
  DoorSession door;
  if (!options.help) {
    if (!options.error.empty()) RefuseToStart("vesk: " + options.error);
    std::string error;
    if (!PrepareDoorSession(options, door, error)) RefuseToStart(error);
  }
  // Before the first byte goes out: a closed output must not end the process
  // before the terminal settings are back.
  InstallExitHandlers();
  InstallResizeHandler();
  SetInputDescriptor(door.input_fd);
  InitConsole();
  // A reader's own terminal comes back as it was; a caller's keeps one screen.
  SetAlternateScreenWanted(!door.active);
  TSession session;
  ConOut = new TOutput(true, door.output_fd);
  ConIn = new TInput();
  AddTerminalExitSteps(session);
  ClearConsole();

  session.ProgramDir = FindProgramDir();
  if (options.ascii || door.ascii) session.AsciiSuffix = "_asc";
  // A caller cannot hear the board's speakers and must not play on them.
  session.Silent = options.silent || (door.active && !options.music);
  if (options.help) ShowHelp();

  session.SaveDir = CurrentFolderForSaves();
  if (argc > 2) session.PaceArgument = argv[2];

  StartDoorSession(door, session);
  ChooseEncoding(options.encoding, door);
  ResetTerminal();
  // From here on every wait answers a change of window size at once.
  InstallConsoleWaitHook();
  // Output at the floor: one write each time the magazine waits, only the cells
  // that change.
  ConOut->SetLeanOutput(true);
  SilenceStandardError();
  AddExitStep(nullptr, RemoveAllScratchFiles);
  if (!session.Scratch.Choose(session.ProgramDir, door.active))
    FatalExit("vesk: no private folder for the scratch files can be made");
  StartCallerClock(door, session);

  if (!session.Silent) LoadPlayer(session);
  WaitForWholePage();
  ShowLogo(session);
  GreetCaller(door);
  SleepMs(1000);
  MainMenu(session);

  ShutDown();
  return 0;
}
