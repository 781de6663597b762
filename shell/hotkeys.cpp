// The global hotkeys and the help screen.
#include "shell/hotkeys.h"

#include "ansi/ansi_display.h"
#include "console/console.h"
#include "shell/music_player.h"
#include "shell/program_state.h"
#include "shell/resources.h"
#include "shell/shutdown.h"
#include "widgets/ansi_viewer.h"

void OnHotkey(char key, std::int32_t) {
  if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 32);
  switch (key) {
    case 'X':
      ShutDownAndExit();
    case 'T':
    case 'M':
      if (!TracksMenuOpen) TracksMenu(OnHotkey);
      break;
    case 'P':
      TogglePause();
      break;
    case 'H':
      if (!TracksMenuOpen) ShowHelpScreen();
      break;
    case 'A':
      AsciiSuffix = AsciiSuffix.empty() ? "_asc" : "";
      break;
    case '-':
      DisplayPace = DisplayPace >= 20 ? DisplayPace - 20 : 0;
      break;
    case '+':
      DisplayPace += 20;
      break;
    default:
      break;
  }
  // A viewer opened later draws its progress bar in the matching character set.
  ViewerAsciiSuffix = AsciiSuffix;
}

void ShowHelpScreen() {
  // The help screen is the ANSI one in both modes.
  ShowResourceScreen("help");
  WaitKey();
  SetForeground(7);
  ClearConsole();
  DisplayAnsiFile(CurrentScreen, DisplayPace);
}
