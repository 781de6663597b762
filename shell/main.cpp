// The magazine's entry: devices, command line, terminal encoding, player, logo,
// main menu, and the exit sequence on the way out.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ansi/ansi_display.h"
#include "console/console.h"
#include "console/terminal_probe.h"
#include "shell/banners.h"
#include "shell/command_line.h"
#include "shell/door_mode.h"
#include "shell/logo.h"
#include "shell/main_menu.h"
#include "shell/music_player.h"
#include "shell/program_state.h"
#include "shell/scratch_files.h"
#include "shell/shutdown.h"
#include "util/file_access.h"
#include "util/string_utils.h"
#include "widgets/ansi_viewer.h"

namespace {

// The executable's folder, or the current folder when its path cannot be read.
ShortStr FindProgramDir() {
  ShortStr exe = ExePath();
  if (!exe.empty()) return WithTrailingSlash(PathPart(exe));
  char here[256];
  if (getcwd(here, sizeof here) != nullptr && here[0] == '/') return WithTrailingSlash(ShortStr(here));
  return "/";
}

// A caller's terminal answers over the connection, from farther away.
constexpr int kProbeMs = 200;
constexpr int kCallerProbeMs = 1000;

void ChooseEncoding(TerminalEncoding encoding, const DoorSession& door) {
  bool utf8 = false;
  switch (encoding) {
    case TerminalEncoding::Cp437: utf8 = false; break;
    case TerminalEncoding::Utf8: utf8 = true; break;
    case TerminalEncoding::Ask:
      // Only a terminal can answer; a pipe or file gets the bytes as they are.
      if (door.telnet)
        utf8 = TerminalDecodesUtf8(*ConOut, *ConIn, kCallerProbeMs);
      else
        utf8 = isatty(InputDescriptor()) && isatty(ConOut->Descriptor()) &&
               TerminalDecodesUtf8(*ConOut, *ConIn, kProbeMs);
      break;
  }
  ConOut->SetUtf8(utf8);
}

// A bad command line or drop file: one line on standard error, before the
// terminal has seen a byte.
[[noreturn]] void RefuseToStart(const std::string& message) {
  const std::string line = message + "\n";
  ssize_t ignored = write(2, line.data(), line.size());
  (void)ignored;
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  ArgCount = argc;
  ArgValues = argv;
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
  SetInputDescriptor(door.input_fd);
  InitConsole(door.output_fd);
  ConOut = new TOutput(true, door.output_fd);
  ConIn = new TInput();
  ClearConsole();
  ResetTerminal();

  ProgramDir = FindProgramDir();
  if (options.ascii || door.ascii) AsciiSuffix = "_asc";
  // A caller cannot hear the board's speakers and must not play on them.
  Silent = options.silent || (door.active && !options.music);
  if (options.help) ShowHelp();

  ViewerAsciiSuffix = AsciiSuffix;
  ViewerSaveDir = ProgramDir;
  SetDisplayPaceArgument(argc > 2 ? ShortStr(argv[2]) : ShortStr());

  StartDoorSession(door);
  ChooseEncoding(options.encoding, door);
  SilenceStandardError();
  if (!ChooseScratchFolder(door.active)) FatalExit("vesk: no private folder for the scratch files can be made");
  StartCallerClock(door);

  if (!Silent) LoadPlayer();
  ShowLogo();
  GreetCaller(door);
  SleepMs(1000);
  MainMenu();

  ShutDown();
  return 0;
}
