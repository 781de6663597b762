// Terminals smaller and larger than the magazine's 80x25 page: the run draws
// its screens, keeps listening and ends cleanly.
#include <signal.h>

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
  options.mirror = true;
  Terminal& run = Start(options);
  // A window smaller than the page asks first; a key reads on with the edge cut.
  if (rows < 25 || cols < 80) {
    ASSERT_TRUE(run.WaitForText("your window is")) << run.ScreenText();
    run.Type(" ");
  }
  // The main menu is drawn, whatever part of it the terminal can show: the
  // run's own page holds it whole.
  auto page_holds = [&](const std::string& text, int col, int row) {
    run.Signal(SIGWINCH);  // a repaint leaves a copy of the page
    run.Pump(100);
    const e2e::Mirror mirror = run.ReadMirror();
    if (!mirror.valid) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (mirror.ch[row - 1][col - 1 + i] != static_cast<unsigned char>(text[i])) return false;
    return true;
  };
  ASSERT_TRUE(run.WaitFor([&] { return page_holds("e x i t", 53, 14); }, 20000)) << run.ScreenText();
  // A catalogue and back still work.
  run.Pump(300);
  run.Type(key::Down + key::Enter);
  ASSERT_TRUE(run.WaitFor([&] { return page_holds(text::FirstArticle, 18, 14); }, 20000)) << run.ScreenText();
  run.Pump(300);
  EXPECT_FALSE(run.Exited());
  run.Type("x");
  ASSERT_EQ(run.WaitExit(), 0) << run.ScreenText();
  EXPECT_TRUE(run.SettingsRestored());
  EXPECT_TRUE(run.ScreenHas(text::Banner)) << run.ScreenText();
  ExpectNothingLeft({"mirror.bin"});  // the copy of the page the test asked for
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalSizeTest,
                         ::testing::Values(std::pair{12, 40}, std::pair{24, 80}, std::pair{50, 132},
                                           std::pair{60, 300}),
                         [](const auto& info) {
                           return std::to_string(info.param.second) + "x" + std::to_string(info.param.first);
                         });

}  // namespace
