// The magazine's entry: devices, command line, terminal encoding, player, logo,
// main menu, and the exit sequence on the way out.
#include <unistd.h>

#include <cstdlib>

#include "ansi/ansi_display.h"
#include "console/console.h"
#include "console/terminal_probe.h"
#include "shell/banners.h"
#include "shell/command_line.h"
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

void ChooseEncoding(TerminalEncoding encoding) {
  bool utf8 = false;
  switch (encoding) {
    case TerminalEncoding::Cp437: utf8 = false; break;
    case TerminalEncoding::Utf8: utf8 = true; break;
    case TerminalEncoding::Ask:
      // Only a terminal can answer; a pipe or file gets the bytes as they are.
      utf8 = isatty(InputDescriptor()) && isatty(ConOut->Descriptor()) && TerminalDecodesUtf8(*ConOut, *ConIn, 200);
      break;
  }
  ConOut->SetUtf8(utf8);
}

}  // namespace

int main(int argc, char** argv) {
  ArgCount = argc;
  ArgValues = argv;
  // Before the first byte goes out: a closed output must not end the process
  // before the terminal settings are back.
  InstallExitHandlers();
  InitConsole(1);
  ConOut = new TOutput(true);
  ConIn = new TInput();
  ClearConsole();
  ResetTerminal();

  ProgramDir = FindProgramDir();
  CommandLine options = ReadCommandLine(argc, argv);
  if (options.ascii) AsciiSuffix = "_asc";
  Silent = options.silent;
  if (options.help) ShowHelp();

  ViewerAsciiSuffix = AsciiSuffix;
  ViewerSaveDir = ProgramDir;
  SetDisplayPaceArgument(argc > 2 ? ShortStr(argv[2]) : ShortStr());

  ChooseEncoding(options.encoding);
  SilenceStandardError();
  ChooseScratchFolder();

  if (!Silent) LoadPlayer();
  ShowLogo();
  SleepMs(1000);
  MainMenu();

  ShutDown();
  return 0;
}
