// The session: everything a run of the magazine keeps between its screens. The
// entry makes one and hands it to the menus, the sections, the hotkeys and the
// music, which read and change it there; nothing of it is kept in globals.
#pragma once

#include <cstdint>
#include <string>

#include "shell/caller_limits.h"
#include "shell/player_library.h"
#include "shell/scratch_files.h"
#include "widgets/ansi_viewer.h"

struct TSession {
  std::string ProgramDir;         // directory of the executable, ending in "/"
  std::string AsciiSuffix;        // "" in ANSI mode, "_asc" in ASCII mode
  bool Silent = false;            // the player is never written or loaded
  bool MusicDisabled = false;     // the player failed to load or initialise
  bool MusicPlaying = false;      // a module is loaded and playing
  std::int32_t DisplayPace = 30;  // pace of the screens the reader paces
  std::string PaceArgument;       // the second command-line argument, the pace of "/"
  bool TracksMenuOpen = false;    // the tracks menu is on screen
  std::string CurrentScreen;      // file of the menu screen under the current menu
  std::string PlayerPath;         // scratch path of the player library, once written
  std::string ModulePath;         // scratch path of the current module, once written
  TScratchFolder Scratch;         // where the scratch files go

  TPlayerLibrary Player;   // the loaded library's entry points
  std::string SaveDir;     // where saved articles go, ending in "/"
  bool SavingOff = false;  // a caller's visit on a board saves nothing
  std::string ExitNote;    // why a caller's visit ended, for the exit banner
  std::string ReaderName;  // the caller's handle, thanked in the exit banner
  TCallerLimits Limits;    // a caller's time and idle limits, once started

  bool Ascii() const { return AsciiSuffix == "_asc"; }
  // What the article viewer is to know of the run.
  TViewerSettings ViewerSettings() const;
};
