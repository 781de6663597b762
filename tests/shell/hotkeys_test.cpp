#include "shell/hotkeys.h"

#include <gtest/gtest.h>

#include "shell/program_state.h"
#include "widgets/ansi_viewer.h"

TEST(Hotkeys, PaceStepsByTwentyAndStopsAtZero) {
  const struct {
    char key;
    std::int32_t pace;
  } steps[] = {{'-', 10}, {'-', 0}, {'-', 0}, {'+', 20}, {'+', 40}, {'-', 20}, {'q', 20}};
  DisplayPace = 30;
  for (const auto& step : steps) {
    OnHotkey(step.key, 0);
    EXPECT_EQ(DisplayPace, step.pace) << "after " << step.key;
  }
}

TEST(Hotkeys, ModeSwitchInEitherCaseReachesTheViewer) {
  AsciiSuffix = "";
  OnHotkey('a', 3);
  EXPECT_EQ(AsciiSuffix, "_asc");
  EXPECT_EQ(ViewerAsciiSuffix, "_asc");
  OnHotkey('A', 0);
  EXPECT_EQ(AsciiSuffix, "");
  EXPECT_EQ(ViewerAsciiSuffix, "");
}

TEST(Hotkeys, MusicKeysAreHarmlessWithoutMusic) {
  Silent = true;
  TracksMenuOpen = true;  // T, M and H are ignored while the tracks menu is open
  for (char key : {'p', 'P', 't', 'm', 'h'}) OnHotkey(key, 0);
  EXPECT_FALSE(MusicPlaying);
  TracksMenuOpen = false;
  Silent = false;
}
