/*
 * Feeds single keys to OnHotkey and checks what they change in a TSession: the display pace, the
 * ASCII mode and the music state.
 */
#include "shell/hotkeys.h"

#include <gtest/gtest.h>

#include "shell/session.h"

// The steps share one session, so each expected pace builds on the last: 30 drops to 10, then to 0
// instead of -10. An unrelated key such as 'q' leaves the pace alone.
TEST(Hotkeys, PaceStepsByTwentyAndStopsAtZero) {
  const struct {
    char key;
    std::int32_t pace;
  } steps[] = {{'-', 10}, {'-', 0}, {'-', 0}, {'+', 20}, {'+', 40}, {'-', 20}, {'q', 20}};
  TSession session;
  session.DisplayPace = 30;
  for (const auto& step : steps) {
    OnHotkey(session, step.key, 0);
    EXPECT_EQ(session.DisplayPace, step.pace) << "after " << step.key;
  }
}

// Both cases of the letter work the same toggle: the first press turns ASCII mode on, the second
// turns it off.
TEST(Hotkeys, ModeSwitchInEitherCaseReachesTheViewer) {
  TSession session;
  OnHotkey(session, 'a', 3);
  EXPECT_EQ(session.AsciiSuffix, "_asc");
  EXPECT_TRUE(session.ViewerSettings().Ascii);
  OnHotkey(session, 'A', 0);
  EXPECT_EQ(session.AsciiSuffix, "");
  EXPECT_FALSE(session.ViewerSettings().Ascii);
}

TEST(Hotkeys, MusicKeysAreHarmlessWithoutMusic) {
  TSession session;
  session.Silent = true;
  session.TracksMenuOpen = true;  // T, M and H are ignored while the tracks menu is open
  for (char key : {'p', 'P', 't', 'm', 'h'}) OnHotkey(session, key, 0);
  EXPECT_FALSE(session.MusicPlaying);
}
