// Steps of the exit sequence that belong to other parts of the shell (the music
// player, the article header fields); each part registers its own step, so that
// the exit sequence runs them without knowing those parts.
#pragma once

using ExitStep = void (*)();

void SetPlayerReleaseStep(ExitStep step);
void SetFieldMarksReleaseStep(ExitStep step);
void RunPlayerRelease();
void RunFieldMarksRelease();
