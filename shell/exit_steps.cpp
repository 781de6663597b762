// Registered steps of the exit sequence.
#include "shell/exit_steps.h"

namespace {
ExitStep g_player_release = nullptr;
ExitStep g_field_marks_release = nullptr;
}  // namespace

void SetPlayerReleaseStep(ExitStep step) { g_player_release = step; }
void SetFieldMarksReleaseStep(ExitStep step) { g_field_marks_release = step; }

void RunPlayerRelease() {
  ExitStep step = g_player_release;
  g_player_release = nullptr;  // at most once
  if (step) step();
}

void RunFieldMarksRelease() {
  if (g_field_marks_release) g_field_marks_release();
}
