// The global hotkeys and the help screen.
#include "shell/hotkeys.h"

#include "ansi/ansi_display.h"
#include "console/console.h"
#include "shell/music_player.h"
#include "shell/resources.h"
#include "shell/session.h"
#include "shell/shutdown.h"

// Acts on one key pressed in a lightbar, after folding a to z into capitals. The menu and help
// keys do nothing while the tracks menu is open, since that menu receives these same hotkeys and
// would otherwise open inside itself.
void OnHotkey(TSession& session, char key, std::int32_t) {
  if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 32);
  switch (key) {
    case 'X': ShutDownAndExit();
    case 'T':
    case 'M':
      if (!session.TracksMenuOpen) TracksMenu(session, HotkeysOf(session));
      break;
    case 'P': TogglePause(session); break;
    case 'H':
      if (!session.TracksMenuOpen) ShowHelpScreen(session);
      break;
    case 'A': session.AsciiSuffix = session.Ascii() ? "" : "_asc"; break;
    // Stops at 0: a pace of 15 becomes 0, not -5.
    case '-': session.DisplayPace = session.DisplayPace >= 20 ? session.DisplayPace - 20 : 0; break;
    case '+': session.DisplayPace += 20; break;
    default: break;
  }
}

std::function<void(char key, std::int32_t index)> HotkeysOf(TSession& session) {
  // Holds a reference, so the session must outlive the callback.
  return [&session](char key, std::int32_t index) { OnHotkey(session, key, index); };
}

void ShowHelpScreen(const TSession& session) {
  // The help screen is the ANSI one in both modes.
  ShowResourceScreen(session, "help");
  WaitKey();
  SetForeground(7);
  ClearConsole();
  // Redraws the screen that the help covered.
  DisplayAnsiFile(session.CurrentScreen, session.DisplayPace, session.PaceArgument);
}
