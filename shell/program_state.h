// The shell's program-wide state: plain globals that live for the whole process
// and are read and written by the entry, the menus, the sections and the music.
#pragma once

#include <cstdint>

#include "util/short_string.h"

extern ShortStr ProgramDir;     // directory of the executable, ending in "/"
extern ShortStr AsciiSuffix;    // "" in ANSI mode, "_asc" in ASCII mode
extern bool Silent;             // --silent: the player is never written or loaded
extern bool MusicDisabled;      // the player failed to load or initialise
extern bool MusicPlaying;       // a module is loaded and playing
extern std::int32_t DisplayPace;  // pace of the screens the reader paces
extern bool TracksMenuOpen;     // the tracks menu is on screen
extern ShortStr CurrentScreen;  // file of the menu screen under the current menu
extern ShortStr PlayerPath;     // scratch path of the player library, once written
extern ShortStr ModulePath;     // scratch path of the current module, once written
