// The main menu.
#include "shell/main_menu.h"

#include "ansi/ansi_display.h"
#include "shell/catalogues.h"
#include "shell/hotkeys.h"
#include "shell/resources.h"
#include "shell/scratch_files.h"
#include "shell/screen_transition.h"
#include "shell/sections.h"
#include "shell/session.h"
#include "widgets/lightbar.h"

// Each pass wipes the screen, draws the menu, runs the lightbar over it and calls the section for
// the chosen index, coming round again when that section returns. Index 4, the last entry, ends
// the loop, and only then is the screen's scratch file removed.
void MainMenu(TSession& session) {
  std::int32_t highlight = 0;
  bool done = false;
  const bool ascii = session.Ascii();
  TBar bar;
  for (const char* entry : {"e d i t o r i a l", "a r t i c l e s", "t u t o r s     ", "a b o u t", "e x i t"})
    bar.AddItem(entry);
  bar.HiColor = "|15|16";
  bar.LoColor = ascii ? "|07|16" : "|08|16";
  bar.WaveLowerAttr = 15;
  bar.WaveUpperAttr = 15;
  bar.ScrollAttr = 0;
  bar.ThumbAttr = ascii ? 7 : 8;
  bar.OnKey = HotkeysOf(session);

  // Written once: the menu screen keeps the variant it started with.
  const std::string screen = session.Scratch.Path("menu1.ans");
  WriteResourceToFile("menu" + session.AsciiSuffix, screen);
  while (!done) {
    // TracksMenu redraws the file named here when it closes, so it is set before the bar takes
    // keys.
    session.CurrentScreen = screen;
    ScreenTransition();
    DisplayAnsiFile(screen, 1000, session.PaceArgument);
    std::int32_t result = bar.Run(53, 10, 17, 7, highlight);
    // Escape opens nothing; the screen is wiped and drawn again.
    if (result == BarResult::Escape) continue;
    // Enter, Left and Right all act on the highlighted entry.
    highlight = bar.Current;
    switch (highlight) {
      case 0: ShowEditorial(session); break;
      case 1: ArticlesMenu(session); break;
      case 2: TutorsMenu(session); break;
      case 3: ShowAbout(session); break;
      default: done = true; break;
    }
  }
  RemoveScratchFile(screen);
}
