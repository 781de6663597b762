// Terminals smaller and larger than the magazine's 80x25 page: the run draws
// its screens, keeps listening and ends cleanly.
#include <string>

#include "fault_fixture.h"

using namespace faults;

namespace {

class TerminalSizeTest : public FaultTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(TerminalSizeTest, RunsDrawsAndEndsCleanly) {
  const auto [rows, cols] = GetParam();
  Options options = Make();
  options.rows = rows;
  options.cols = cols;
  Terminal& run = Start(options);
  // The main menu is drawn, whatever part of it the terminal can show.
  ASSERT_TRUE(run.WaitFor([&] { return run.Output().find("e x i t") != std::string::npos; }, 20000))
      << run.ScreenText();
  if (rows >= 25 && cols >= 80) {
    EXPECT_TRUE(AtMainMenu(run)) << run.ScreenText();
  }
  // A catalogue and back still work.
  run.Pump(300);
  run.Type(key::Down + key::Enter);
  ASSERT_TRUE(run.WaitFor([&] { return run.Output().find(text::FirstArticle) != std::string::npos; }, 20000));
  run.Pump(300);
  EXPECT_FALSE(run.Exited());
  run.Type("x");
  ASSERT_EQ(run.WaitExit(), 0) << run.ScreenText();
  EXPECT_TRUE(run.SettingsRestored());
  EXPECT_TRUE(run.ScreenHas(text::Banner)) << run.ScreenText();
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalSizeTest,
                         ::testing::Values(std::pair{12, 40}, std::pair{24, 80}, std::pair{50, 132},
                                           std::pair{60, 300}),
                         [](const auto& info) {
                           return std::to_string(info.param.second) + "x" + std::to_string(info.param.first);
                         });

}  // namespace
