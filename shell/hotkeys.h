// The global hotkeys, handed as the key callback to every lightbar of the
// magazine: X leaves, T and M open the tracks menu, P stops or restarts the
// music, H shows the help screen, A switches ANSI and ASCII screens, + and -
// change the drawing pace.
#pragma once

#include <cstdint>
#include <functional>

struct TSession;

void OnHotkey(TSession& session, char key, std::int32_t index);
// The hotkeys of `session` as a lightbar's key callback.
std::function<void(char key, std::int32_t index)> HotkeysOf(TSession& session);
void ShowHelpScreen(const TSession& session);
