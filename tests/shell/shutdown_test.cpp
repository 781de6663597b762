#include "shell/shutdown.h"

#include <gtest/gtest.h>

#include "console/terminal_probe.h"
#include "console_fixture.h"
#include "shell/session.h"

using ShutDownTest = ConsoleFixture;

// A caller's limits run as the keyboard's wait hook and end the visit by
// starting the way out. Once the way out has begun, the wait for a terminal's
// answer still owed must not run that hook, or a second way out would end the
// process in the middle of the first, before the terminal has its settings back.
TEST_F(ShutDownTest, TheWaitForAnAnswerStillOwedRunsNoWaitHook) {
  TSession session;
  AddTerminalExitSteps(session);
  ListenForLateAnswers(ConOut, false, true);  // the mode answer never comes
  int hook_runs = 0;
  SetWaitHook([&hook_runs] { ++hook_runs; });
  ShutDown("");
  EXPECT_EQ(hook_runs, 0);
  EXPECT_EQ(ConOut, nullptr);  // the devices were freed: the way out went to its end
  SetWaitHook(nullptr);
}
