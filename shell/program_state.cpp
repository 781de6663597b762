// Definitions of the shell's program-wide state.
#include "shell/program_state.h"

ShortStr ProgramDir;
ShortStr AsciiSuffix;
bool Silent = false;
bool MusicDisabled = false;
bool MusicPlaying = false;
std::int32_t DisplayPace = 30;
bool TracksMenuOpen = false;
ShortStr CurrentScreen;
ShortStr PlayerPath;
ShortStr ModulePath;
