// The global hotkeys, handed as the key callback to every lightbar of the
// magazine: X leaves, T and M open the tracks menu, P stops or restarts the
// music, H shows the help screen, A switches ANSI and ASCII screens, + and -
// change the drawing pace.
#pragma once

#include <cstdint>

void OnHotkey(char key, std::int32_t index);
void ShowHelpScreen();
