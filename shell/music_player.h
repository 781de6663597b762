// The background music: the player library written out from its resource and
// loaded with the dynamic loader, the five modules played from a scratch file,
// P to stop and restart, and the tracks menu. Every operation does nothing in a
// silent run or after the library failed to load or to initialise.
#pragma once

#include <cstdint>
#include <functional>

#include <string_view>

struct TSession;

// Writes the library out, loads and initialises it and starts "music1"; on
// success the release of the player becomes an exit step.
void LoadPlayer(TSession& session);
void PlayTrack(TSession& session, std::string_view name);
void TogglePause(TSession& session);
// The tracks menu over the screen; `on_key` gets the keys its lightbar does not
// handle itself (the global hotkeys), as in every menu.
void TracksMenu(TSession& session, const std::function<void(char key, std::int32_t index)>& on_key);
void ReleasePlayer(TSession& session);
