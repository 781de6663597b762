// The background music: the player library written out from its resource and
// loaded with the dynamic loader, the five modules played from a scratch file,
// P to stop and restart, and the tracks menu. Every operation does nothing in a
// silent run or after the library failed to load or to initialise.
#pragma once

#include "util/short_string.h"

void LoadPlayer();
void PlayTrack(const ShortStr& name);
void TogglePause();
void TracksMenu();
void ReleasePlayer();
