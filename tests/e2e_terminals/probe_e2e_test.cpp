// The probe of the terminal's encoding: a late answer still counts, a Latin-1
// terminal stays on raw bytes, and synchronized output only where the terminal
// says it has it.
#include <string>

#include "console/input_device.h"
#include "page_fixture.h"

using namespace faults;

namespace {

class ProbeTest : public FaultTest {};

// UTF-8 forms of the glyphs of code page 437 bytes 176-223 (shades, blocks, lines).
bool HasUtf8Glyphs(const std::string& bytes) { return bytes.find("\xE2\x96") != std::string::npos; }

TEST_F(ProbeTest, ALateAnswerTurnsTranslationOnAndRepaints) {
  Options options = Make({"--silent"});
  options.reports = e2e::Reports::Late;
  options.report_delay_ms = 450;
  options.mirror = true;
  options.sync_output = true;
  Terminal& run = Start(options);
  ASSERT_TRUE(page::AtMainMenu(run)) << run.ScreenText();
  const std::string& out = run.Output();
  // It started raw, with the PC character set, then went over to UTF-8.
  const std::size_t pc_set = out.find("\x1b(U");
  ASSERT_NE(pc_set, std::string::npos);
  const std::size_t ascii = out.find("\x1b(B", pc_set);
  ASSERT_NE(ascii, std::string::npos);
  EXPECT_TRUE(HasUtf8Glyphs(out.substr(ascii)));
  EXPECT_FALSE(HasUtf8Glyphs(out.substr(0, ascii)));
  // The switch repainted the page; everything since is right too.
  EXPECT_NE(out.find("\x1b[2J", ascii), std::string::npos);
  page::ExpectWindowIsMirrorAroundARepaint(run, "main menu after the late answer");
}

TEST_F(ProbeTest, ALatin1TerminalGetsTheBytesRaw) {
  Options options = Make({"--silent"});
  options.utf8 = false;  // C3 A9 takes two columns
  Terminal& run = Start(options);
  ASSERT_TRUE(page::AtMainMenu(run)) << run.ScreenText();
  const std::string& out = run.Output();
  EXPECT_NE(out.find("\xC3\xA9\x1b[6n"), std::string::npos) << "the probe character is printable in Latin-1";
  EXPECT_NE(out.find("\x1b(U"), std::string::npos);
  EXPECT_FALSE(HasUtf8Glyphs(out));
  EXPECT_NE(out.find('\xDB'), std::string::npos) << "the full block goes out as its PC byte";
}

// xterm's Shift-F3 has the very form of the probe's answer. From a terminal that
// never answered, once no answer can still be on its way, it is a key, and
// never turns translation on.
TEST_F(ProbeTest, ShiftF3OfATerminalThatNeverAnsweredIsNoAnswer) {
  Options options = Make({"--silent"});
  options.utf8 = false;
  options.reports = e2e::Reports::None;
  Terminal& run = Start(options);
  ASSERT_TRUE(page::AtMainMenu(run)) << run.ScreenText();
  run.Pump(static_cast<int>(kCursorReportWaitMs) + 300);
  run.Type("\x1b[1;2R");
  run.Pump(800);
  EXPECT_FALSE(HasUtf8Glyphs(run.Output()));
  EXPECT_TRUE(page::AtMainMenu(run)) << run.ScreenText();
}

TEST_F(ProbeTest, TheHelpTextTellsLatin1ReadersToUseAscii) {
  Terminal& run = Start(Make({"--help"}));
  ASSERT_EQ(run.WaitExit(), 0);
  EXPECT_TRUE(run.ScreenHas("latin-1 has none: use --ascii")) << run.ScreenText();
  EXPECT_FALSE(run.OnAlternateScreen());
}

// The help window's restore in the viewer: at once where the terminal answers
// for synchronized output, without the mode where it does not.
TEST_F(ProbeTest, SynchronizedOutputOnlyWhereTheTerminalHasIt) {
  for (bool sync : {false, true}) {
    Options options = Make({"--silent"});
    options.sync_output = sync;
    Terminal& run = Start(options);
    ASSERT_TRUE(OpenFirstArticle(run));
    run.Type(key::F1);
    ASSERT_TRUE(run.WaitForText(text::ViewerHelp));
    const std::size_t before = run.Output().size();
    run.Type(" ");
    ASSERT_TRUE(run.WaitQuiet());
    const std::string restore = run.Output().substr(before);
    if (sync) {
      ASSERT_NE(restore.find("\x1b[?2026h"), std::string::npos);
      EXPECT_GT(restore.find("\x1b[?2026l"), restore.find("\x1b[?2026h"));
    } else {
      EXPECT_EQ(run.Output().find("\x1b[?2026h"), std::string::npos);
    }
    EXPECT_FALSE(run.ScreenHas(text::ViewerHelp));
    page::ExitFromViewer(run);
    ASSERT_EQ(run.WaitExit(), 0);
    term_.reset();
  }
}

}  // namespace
