// The one keyboard on the real vesk: keys typed in one burst reach every reader
// in turn, an Escape typed while the start-up probe waits is spent where it was
// typed, the keys of rxvt-unicode and st work in the viewer, and sequences that
// name no key we know do nothing at all.
#include <string>

#include "fault_fixture.h"

using namespace faults;

namespace {

// The viewer's window and bar, as text: equal texts mean the same page.
std::string ViewerRows(Terminal& term) {
  std::string rows;
  for (int row = 7; row <= 23; ++row) rows += term.RowText(row) + "\n";
  return rows;
}

class KeyboardTest : public FaultTest {};

// A paste, or one network packet: Ctrl-S, the name, Enter and "y" at once.
TEST_F(KeyboardTest, ABurstOfNameEnterAndYSaves) {
  Terminal& run = Start();
  ASSERT_TRUE(OpenFirstArticle(run)) << run.ScreenText();
  const std::string before = ViewerRows(run);
  run.Type(key::CtrlS + "burst.txt" + key::Enter + "y");
  ASSERT_TRUE(run.WaitFor([&] {
    return ReadFile(program_ + "/burst.txt") == ExpectedSave(ResourceDir() + "/news.txt");
  })) << run.ScreenText();
  ASSERT_TRUE(run.WaitFor([&] { return !run.ScreenHas(text::SavePrompt) && ViewerRows(run) == before; }))
      << run.ScreenText();
  run.Type(key::Esc);
  ASSERT_TRUE(InCatalogue(run, text::FirstArticle)) << run.ScreenText();
  run.Type("x");
  ASSERT_EQ(run.WaitExit(), 0);
  ExpectNothingLeft({"burst.txt"});
}

// The old fault: the probe kept the Escape, and the first article opened was closed by it.
TEST_F(KeyboardTest, AnEscapeTypedDuringTheProbeDoesNotCloseALaterArticle) {
  Terminal& run = Start(Make({"--silent"}));
  run.Type(key::Esc);
  ASSERT_TRUE(OpenFirstArticle(run)) << run.ScreenText();
  run.Pump(1000);
  EXPECT_TRUE(run.ScreenHas(text::FirstArticleTitle)) << "the article was closed\n" << run.ScreenText();
  const std::string first_page = ViewerRows(run);
  run.Type(key::Down);
  EXPECT_TRUE(run.WaitFor([&] { return ViewerRows(run) != first_page; })) << "the viewer still reads keys";
  run.Type(key::Esc);
  ASSERT_TRUE(InCatalogue(run, text::FirstArticle)) << run.ScreenText();
  run.Type("x");
  EXPECT_EQ(run.WaitExit(), 0);
}

TEST_F(KeyboardTest, TheHelpWindowOpensWithF1OfEveryTerminalAndWithQuestionMark) {
  Terminal& run = Start();
  ASSERT_TRUE(OpenFirstArticle(run)) << run.ScreenText();
  const std::string page = ViewerRows(run);
  const struct {
    const char* terminal;
    std::string key;
  } cases[] = {
      {"xterm", "\x1bOP"},
      {"rxvt-unicode", "\x1b[11~"},
      {"the Linux console", "\x1b[[A"},
      {"any, where F1 is the terminal's own", "?"},
  };
  for (const auto& c : cases) {
    run.Type(c.key);
    ASSERT_TRUE(Shows(run, text::ViewerHelp, 5000)) << c.terminal << "\n" << run.ScreenText();
    run.Type(" ");
    ASSERT_TRUE(run.WaitFor([&] { return ViewerRows(run) == page; }, 5000)) << c.terminal << "\n" << run.ScreenText();
  }
}

// Keys the viewer has no use for, and sequences the table does not know, leave
// the page and the viewer as they are.
TEST_F(KeyboardTest, KeysWithoutUseAndUnknownSequencesDoNothingInTheViewer) {
  Terminal& run = Start();
  ASSERT_TRUE(OpenFirstArticle(run)) << run.ScreenText();
  run.Type(key::Down);
  run.Pump(500);
  const std::string page = ViewerRows(run);
  const struct {
    const char* what;
    std::string keys;
  } cases[] = {
      {"st's Delete", "\x1b[P"},
      {"Shift-Tab", "\x1b[Z"},
      {"Shift-F1 of xterm", "\x1b[1;2P"},
      {"a bracketed paste mark", "\x1b[200~"},
      {"an SS3 key we do not know", "\x1bOZ"},
      {"keypad Enter in application mode", "\x1bOM"},
      {"a late cursor report", "\x1b[9;12R"},
      {"a private answer", "\x1b[?62;22c"},
  };
  for (const auto& c : cases) {
    run.Type(c.keys);
    run.Pump(400);
    EXPECT_TRUE(run.ScreenHas(text::FirstArticleTitle)) << c.what << " closed the viewer";
    EXPECT_EQ(ViewerRows(run), page) << c.what << "\n" << run.ScreenText();
  }
  // And the viewer still reads keys.
  run.Type(key::Down);
  EXPECT_TRUE(run.WaitFor([&] { return ViewerRows(run) != page; }));
}

}  // namespace
