// The 80x25 page on windows of other sizes: centred with a black surround in
// larger ones, cut at the edges in smaller ones, never written past the window;
// the notice before the logo in a small window; resizes while it runs.
#include <string>
#include <utility>

#include "page_fixture.h"

using namespace faults;

namespace {

Options PageOptions(Options options, int rows, int cols) {
  options.rows = rows;
  options.cols = cols;
  options.mirror = true;
  options.sync_output = true;
  return options;
}

class WindowSizeTest : public FaultTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

// The menu and an article page, every cell of the window against the mirror,
// as drawn and as repainted, and not one line scrolled.
TEST_P(WindowSizeTest, EveryCellOfTheWindowIsWhereTheViewportPutsIt) {
  const auto [rows, cols] = GetParam();
  Terminal& run = Start(PageOptions(Make(), rows, cols));
  if (rows < 25 || cols < 80) {
    ASSERT_TRUE(run.WaitForText("your window is " + std::to_string(cols) + "x" + std::to_string(rows)))
        << run.ScreenText();
    run.Type(" ");  // read on with the edge cut
  }
  ASSERT_TRUE(page::AtMainMenu(run)) << run.ScreenText();
  page::ExpectWindowIsMirrorAroundARepaint(run, "main menu");
  run.Type(key::Down + key::Enter);
  ASSERT_TRUE(run.WaitForFind(text::FirstArticle));
  run.Type(key::Enter);
  // The title's row is cut from the smallest window; the viewer is still once drawn.
  if (rows >= 25) ASSERT_TRUE(run.WaitForFind(text::FirstArticleTitle)) << run.ScreenText();
  ASSERT_TRUE(run.WaitQuiet());
  page::ExpectWindowIsMirrorAroundARepaint(run, "viewer");
  run.Type("\x1b[6~");  // a page down, drawn and then compared
  ASSERT_TRUE(run.WaitQuiet());
  page::ExpectWindowIsMirrorAroundARepaint(run, "viewer after a page down");
  EXPECT_EQ(run.Scrolls(), 0);
  page::ExitFromViewer(run);
  EXPECT_EQ(run.WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowSizeTest,
                         ::testing::Values(std::pair{25, 80}, std::pair{24, 80}, std::pair{30, 100}, std::pair{60, 200},
                                           std::pair{20, 60}, std::pair{43, 132}),
                         [](const auto& info) {
                           return std::to_string(info.param.second) + "x" + std::to_string(info.param.first);
                         });

class NoticeTest : public FaultTest {};

TEST_F(NoticeTest, GoesOnByItselfWhenTheWindowGrows) {
  Terminal& run = Start(PageOptions(Make(), 20, 60));
  ASSERT_TRUE(run.WaitForText("your window is 60x20")) << run.ScreenText();
  EXPECT_TRUE(run.ScreenHas("the page is 80x25"));
  EXPECT_TRUE(run.ScreenHas("or press a key to read on"));
  run.Pump(500);
  EXPECT_FALSE(run.ScreenHas(text::Credit)) << "the notice waits";
  run.Resize(24, 70);  // still too small: the notice follows the window
  ASSERT_TRUE(run.WaitForText("your window is 70x24")) << run.ScreenText();
  run.Resize(25, 80);
  ASSERT_TRUE(run.WaitForText(text::Credit)) << run.ScreenText();
  ASSERT_TRUE(page::AtMainMenu(run));
}

TEST_F(NoticeTest, AKeyReadsOnWithTheEdgeCut) {
  Terminal& run = Start(PageOptions(Make(), 24, 80));
  ASSERT_TRUE(run.WaitForText("your window is 80x24")) << run.ScreenText();
  run.Type("\x1b[B");  // a cursor key: both of its key codes are taken
  ASSERT_TRUE(page::AtMainMenu(run)) << run.ScreenText();
  // The Down did not reach the menu: its highlight is still on the first entry.
  run.Pump(300);
  page::ExpectWindowIsMirrorAroundARepaint(run, "main menu");
}

TEST_F(NoticeTest, NoNoticeWhenTheWholePageShows) {
  Terminal& run = Start(PageOptions(Make(), 25, 80));
  ASSERT_TRUE(page::AtMainMenu(run)) << run.ScreenText();
  EXPECT_EQ(run.Output().find("your window is"), std::string::npos);
}

// A resize in each place repaints the whole page at its new place at once.
struct Place {
  const char* name;
  bool (*reach)(Terminal& term);
};

const Place kPlaces[] = {
    {"MainMenu", [](Terminal& term) { return page::AtMainMenu(term); }},
    {"Catalogue",
     [](Terminal& term) {
       if (!page::AtMainMenu(term)) return false;
       term.Type(key::Down + key::Enter);
       if (!term.WaitForFind(text::FirstArticle)) return false;
       term.Pump(300);  // the menu drawn; its bar keeps waving
       return true;
     }},
    {"Viewer", [](Terminal& term) { return OpenFirstArticle(term); }},
};

class ResizeTest : public FaultTest, public ::testing::WithParamInterface<Place> {};

TEST_P(ResizeTest, RepaintsEveryCellFromTheMirrorAtTheNewPlace) {
  Terminal& run = Start(PageOptions(Make(), 25, 80));
  ASSERT_TRUE(GetParam().reach(run)) << run.ScreenText();
  for (const auto& [rows, cols] : {std::pair{30, 100}, std::pair{24, 70}, std::pair{50, 132}, std::pair{25, 80}}) {
    run.Resize(rows, cols);
    ASSERT_TRUE(run.PumpUntil("\x1b[?2026l")) << cols << "x" << rows;
    EXPECT_EQ(page::WindowAgainstMirror(run), "") << GetParam().name << " at " << cols << "x" << rows << "\n"
                                                  << run.ScreenText();
  }
  EXPECT_FALSE(run.Exited());
}

INSTANTIATE_TEST_SUITE_P(EveryPlace, ResizeTest, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes queued when the window changes size are dropped, since the repaint draws
// the cells from the mirror. The character set is no cell: on raw code page 437
// output every repaint selects it again, so a resize that cut the first
// selection off cannot leave the page in the terminal's own set.
TEST_F(ResizeTest, ARepaintOfRawOutputSelectsThePcCharacterSet) {
  Options options = PageOptions(Make({"--silent", "--cp437"}), 25, 80);
  Terminal& run = Start(options);
  ASSERT_TRUE(page::AtMainMenu(run)) << run.ScreenText();
  const std::size_t before = run.Output().size();
  run.Resize(30, 100);
  ASSERT_TRUE(run.PumpUntil("\x1b[?2026l"));
  const std::string repaint = run.Output().substr(before);
  const std::size_t pc_set = repaint.find("\x1b(U");
  ASSERT_NE(pc_set, std::string::npos) << "the repaint names no character set";
  EXPECT_LT(pc_set, repaint.find("\x1b[2J")) << "the set is chosen before the page is drawn";
  EXPECT_NE(repaint.find('\xDB'), std::string::npos) << "the page goes out as PC bytes";
}

}  // namespace

namespace {

// A line down in the viewer moves the text by a scroll region on a UTF-8
// terminal and sends the line that came into view; raw code page 437 output
// redraws the rows instead, as old BBS clients have no scroll regions.
class LineScrollTest : public FaultTest {};

TEST_F(LineScrollTest, ALineDownIsAScrollRegionAndOneLine) {
  for (const char* encoding : {"--utf8", "--cp437"}) {
    Terminal& run = Start(PageOptions(Make({"--silent", encoding}), 25, 80));
    ASSERT_TRUE(OpenFirstArticle(run)) << encoding;
    const std::size_t before = run.Output().size();
    run.Type("\x1b[B");
    ASSERT_TRUE(run.WaitQuiet());
    const std::string sent = run.Output().substr(before);
    if (std::string(encoding) == "--utf8") {
      EXPECT_NE(sent.find("\x1b[7;22r\x1b[S\x1b[r"), std::string::npos) << ::testing::PrintToString(sent);
      EXPECT_LT(sent.size(), 3u * 130u) << "about one line of the article";
      page::ExpectWindowIsMirrorAroundARepaint(run, "viewer after a line down");
    } else {
      EXPECT_EQ(sent.find("\x1b[S"), std::string::npos);
    }
    term_.reset();
  }
}

}  // namespace
