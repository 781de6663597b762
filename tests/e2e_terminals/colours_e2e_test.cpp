// Colours, character set, cursor and screen as a reader's terminal gets them:
// bright foregrounds by encoding, the background always named, the PC character
// set only for raw output, and every way out leaving the terminal as it was.
#include <signal.h>

#include <string>

#include "page_fixture.h"

using namespace faults;

namespace {

class ColoursTest : public FaultTest {};

bool IsBrightColour(const std::string& p) { return p.size() == 2 && p[0] == '9' && p[1] >= '0' && p[1] <= '7'; }
bool IsBackground(const std::string& p) { return p.size() == 2 && p[0] == '4' && p[1] >= '0' && p[1] <= '7'; }

// The main menu and an article page in each encoding: in UTF-8 a bright
// foreground is SGR 90-97 and never bold; raw code page 437 keeps bold plus the
// colour. Every attribute change names its background.
TEST_F(ColoursTest, BrightForegroundsByEncodingAndTheBackgroundAlwaysNamed) {
  for (const char* encoding : {"--utf8", "--cp437"}) {
    const bool utf8 = std::string(encoding) == "--utf8";
    Terminal& run = Start(Make({"--silent", encoding}));
    ASSERT_TRUE(page::AtMainMenu(run)) << encoding << "\n" << run.ScreenText();
    ASSERT_TRUE(OpenFirstArticle(run)) << encoding;
    int bold = 0, bright = 0, changes = 0;
    for (const auto& params : page::SgrParams(page::WhileShown(run))) {
      ++changes;
      bool background = false;
      for (const auto& p : params) {
        bold += p == "1";
        bright += IsBrightColour(p);
        background = background || IsBackground(p);
      }
      EXPECT_TRUE(background) << encoding << ": an attribute change without its background";
    }
    EXPECT_GT(changes, 50) << encoding;
    if (utf8) {
      EXPECT_EQ(bold, 0);
      EXPECT_GT(bright, 10);
    } else {
      EXPECT_EQ(bright, 0);
      EXPECT_GT(bold, 10);
    }
    page::ExitFromViewer(run);
    ASSERT_EQ(run.WaitExit(), 0);
    term_.reset();
  }
}

// Where the PC character set is chosen, and that each way out selects ASCII
// again, shows the cursor, leaves the alternate screen and writes the banner
// on the terminal's own screen.
enum class WayOut { ExitKey, Sigterm, Sighup, Sigint };
const char* NameOf(WayOut way) {
  switch (way) {
    case WayOut::ExitKey: return "ExitKey";
    case WayOut::Sigterm: return "Sigterm";
    case WayOut::Sighup: return "Sighup";
    case WayOut::Sigint: return "Sigint";
  }
  return "";
}

class WaysOutTest : public FaultTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(WaysOutTest, LeavesTheTerminalAsItWasFound) {
  Terminal& run = Start(Make({"--silent", "--cp437"}));
  ASSERT_TRUE(page::AtMainMenu(run)) << run.ScreenText();
  EXPECT_TRUE(run.OnAlternateScreen());
  EXPECT_FALSE(run.CursorVisible());
  const std::size_t pc_set = run.Output().rfind("\x1b(U");
  ASSERT_NE(pc_set, std::string::npos) << "raw code page 437 output selects the PC character set";
  // In the viewer, where a signal can come while a page is drawn.
  ASSERT_TRUE(OpenFirstArticle(run));
  switch (GetParam()) {
    case WayOut::ExitKey: page::ExitFromViewer(run); break;
    case WayOut::Sigterm: run.Signal(SIGTERM); break;
    case WayOut::Sighup: run.Signal(SIGHUP); break;
    case WayOut::Sigint: run.Signal(SIGINT); break;
  }
  ASSERT_EQ(run.WaitExit(), 0);
  const std::string after = run.Output().substr(pc_set);
  const std::size_t ascii = after.find("\x1b(B");
  EXPECT_NE(ascii, std::string::npos);
  EXPECT_EQ(after.find("\x1b(U", 1), std::string::npos);
  EXPECT_NE(after.find("\x1b[r"), std::string::npos) << "whole-screen scrolling back";
  EXPECT_FALSE(run.OnAlternateScreen());
  EXPECT_TRUE(run.CursorVisible());
  EXPECT_TRUE(run.SettingsRestored());
  // The banner is on the terminal's own screen, after the alternate one is left.
  EXPECT_TRUE(run.ScreenHas(text::Banner)) << run.ScreenText();
  EXPECT_GT(run.Output().rfind(text::Banner), run.Output().rfind("\x1b[?1049l"));
}

INSTANTIATE_TEST_SUITE_P(EveryWay, WaysOutTest,
                         ::testing::Values(WayOut::ExitKey, WayOut::Sigterm, WayOut::Sighup, WayOut::Sigint),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_F(ColoursTest, Utf8OutputNeverSelectsThePcCharacterSet) {
  Terminal& run = Start(Make({"--silent", "--utf8"}));
  ASSERT_TRUE(page::AtMainMenu(run));
  run.Type("x");
  ASSERT_EQ(run.WaitExit(), 0);
  EXPECT_EQ(run.Output().find("\x1b(U"), std::string::npos);
  EXPECT_NE(run.Output().find("\x1b(B"), std::string::npos);
}

// The cursor shows only where the reader types: the save dialog's name field.
TEST_F(ColoursTest, TheCursorShowsOnlyInTheNameField) {
  Terminal& run = Start();
  ASSERT_TRUE(OpenFirstArticle(run));
  EXPECT_FALSE(run.CursorVisible());
  ASSERT_TRUE(OpenSaveDialog(run));
  run.Type("ab");
  ASSERT_TRUE(run.WaitForText("ab"));
  run.WaitQuiet();
  EXPECT_TRUE(run.CursorVisible());
  int col = 0, row = 0;
  ASSERT_TRUE(run.Find("ab", col, row));
  EXPECT_EQ(run.CursorRow(), row);
  EXPECT_EQ(run.CursorCol(), col + 2);
  // Enter leaves the field for the YES/NO question: the cursor goes.
  run.Type(key::Enter);
  run.WaitQuiet();
  EXPECT_FALSE(run.CursorVisible());
}

}  // namespace
