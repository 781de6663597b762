// The magazine's entry as a reader meets it: the help words, the terminal's
// encoding, and every way out giving the terminal back with nothing left behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "harness.h"

using e2e::Options;
using e2e::Reports;
using e2e::Terminal;

namespace {

// Entry i is what row i + 1 of the screen must show once its trailing blanks are cut. An empty
// string therefore demands a blank row, the one after the address included.
const std::vector<std::string> kHelpLines = {
    std::string("[]  v e s k   m a g a z i n e   ") + VESK_PROJECT_VERSION,
    "",
    "  use the following switches if you are having problem with music",
    "  or ansi graphics display.",
    "",
    "  --help, /h, -h  : this screen... obviously.",
    "  --version, -V   : the version, and nothing else",
    "  --silent        : no music for you :p",
    "  --ascii         : no special chars for you, only ascii chars",
    "  --cp437         : raw pc glyphs, for pc fonts; latin-1 has none: use --ascii",
    "  --utf8          : special chars sent as utf-8, for modern terminals",
    "  --door FILE     : run as a bbs door, with the board's drop file",
    "  --telnet        : standard input and output are a telnet connection",
    "  --music         : play music for callers too (door and telnet)",
    "  --time MINUTES  : end a caller's visit after this long",
    "  --idle MINUTES  : let an idle caller go after this long (default 10)",
    "",
    "  in menus   : arrows pgup pgdn home end, enter opens, esc back, x quits,",
    "               t tracks, p music off/on, h help, a ansi/ascii, + - art pace",
    "  in articles: the same moves, esc, enter or n next page, ctrl-s save, f1 help",
    "",
    "  vesk hq - bbs.vesk.example:2323",
    "",
};

// RowText pads a row to the full width with spaces, so no shorter expected line would match
// without this. Leading spaces stay, because the layout is part of what is compared.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Each test owns a fresh folder that is both the program's home and its working directory, since
// Make leaves cwd empty. Terminal copies the executable into it, so a run that tidied up leaves
// exactly one name there, vesk.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::MakeTempDir("entry"); }
  // Runs after the test body, whose Terminal is destroyed by then: the program has ended before
  // its folder goes.
  void TearDown() override { e2e::RemoveTree(dir_); }
  Options Make(std::vector<std::string> args) {
    Options options;
    options.program_dir = dir_;
    options.args = std::move(args);
    return options;
  }
  // The main menu is up: its last entry is drawn.
  static bool MenuShown(Terminal& term) { return term.WaitForText("e x i t", 20000); }
  std::vector<std::string> Left() { return e2e::ListDir(dir_); }

  std::string dir_;
};

}  // namespace

TEST_F(EntryTest, EveryHelpWordPrintsTheHelpAndWritesNothing) {
  // The variants check that letters compare without case; the word sits between two real switches,
  // so help must win from the middle of the list.
  for (const char* word : {"--help", "/h", "-h", "help", "--HELP", "-H", "Help"}) {
    Terminal term(Make({"--silent", word, "--ascii"}));
    ASSERT_EQ(term.WaitExit(), 0) << word;
    for (std::size_t i = 0; i < kHelpLines.size(); ++i)
      EXPECT_EQ(Trimmed(term.RowText(static_cast<int>(i) + 1)), kHelpLines[i]) << word << " line " << i + 1;
    EXPECT_TRUE(term.SettingsRestored()) << word;
    EXPECT_EQ(Left(), std::vector<std::string>{"vesk"}) << word;
  }
}

TEST_F(EntryTest, LookalikesOfSwitchesAreIgnored) {
  Terminal term(Make({"--silent", "--ascii=1", "ascii", "--helpme"}));
  ASSERT_TRUE(MenuShown(term)) << term.ScreenText();
  term.Type("x");
  EXPECT_EQ(term.WaitExit(), 0);
}

TEST_F(EntryTest, ExitKeyShowsTheBannerAndRestoresEverything) {
  Terminal term(Make({"--silent"}));
  ASSERT_TRUE(MenuShown(term)) << term.ScreenText();
  term.Type("X");
  ASSERT_EQ(term.WaitExit(), 0);
  EXPECT_EQ(Trimmed(term.RowText(2)), ">  VESK emag.");
  EXPECT_EQ(Trimmed(term.RowText(3)), "   https://vesk.example");
  EXPECT_TRUE(term.SettingsRestored());
  EXPECT_EQ(Left(), std::vector<std::string>{"vesk"});
}

TEST_F(EntryTest, EachTerminationSignalEndsCleanly) {
  for (int signal_number : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
    Terminal term(Make({"--silent"}));
    // The default action of these signals ends a process, so the test waits until the program is
    // fully up before it sends one.
    ASSERT_TRUE(MenuShown(term)) << strsignal(signal_number);
    term.Signal(signal_number);
    // A program killed by the signal would give 128 plus its number, such as 143 for SIGTERM (15).
    // Zero means it handled the signal and ended by itself.
    EXPECT_EQ(term.WaitExit(), 0) << strsignal(signal_number);
    EXPECT_TRUE(term.SettingsRestored()) << strsignal(signal_number);
    EXPECT_EQ(Left(), std::vector<std::string>{"vesk"}) << strsignal(signal_number);
  }
}

TEST_F(EntryTest, HangUpEndsTheProgramAndRemovesItsFiles) {
  Terminal term(Make({"--silent"}));
  ASSERT_TRUE(MenuShown(term));
  // The terminal is closed from here on, so its settings can't be checked; what remains to see is
  // the exit status and the folder.
  term.Hangup();
  EXPECT_EQ(term.WaitExit(), 0);
  EXPECT_EQ(Left(), std::vector<std::string>{"vesk"});
}

namespace {
bool HasUtf8Blocks(const std::string& bytes) {
  // U+2588 full block, U+2580 upper half, U+2584 lower half, U+2591-2593 shades.
  for (const char* glyph :
       {"\xE2\x96\x88", "\xE2\x96\x80", "\xE2\x96\x84", "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93"})
    if (bytes.find(glyph) != std::string::npos) return true;
  return false;
}
// The same six glyphs as single code page 437 bytes. None of these bytes occurs in the sequences
// HasUtf8Blocks looks for, so a block sent as UTF-8 is not counted here as well.
bool HasRawBlocks(const std::string& bytes) {
  for (char byte : {'\xDB', '\xDF', '\xDC', '\xB0', '\xB1', '\xB2'})
    if (bytes.find(byte) != std::string::npos) return true;
  return false;
}
}  // namespace

TEST_F(EntryTest, ProbeTurnsTranslationOnOnlyForAUtf8Answer) {
  const struct {
    Reports reports;
    std::vector<std::string> args;
    bool utf8;
  } cases[] = {
      {Reports::Real, {"--silent"}, true},            // libvterm decodes UTF-8 and answers column 2
      {Reports::Fixed, {"--silent"}, false},          // a byte terminal answers column 4
      {Reports::None, {"--silent"}, false},           // no answer within the wait
      {Reports::None, {"--silent", "--utf8"}, true},  // the switches decide without asking
      {Reports::Real, {"--silent", "--cp437"}, false},
  };
  for (const auto& c : cases) {
    Options options = Make(c.args);
    options.reports = c.reports;
    Terminal term(options);
    // Either encoding ends the wait, so a wrong choice fails at the comparisons below instead of
    // by time-out.
    ASSERT_TRUE(term.WaitFor([&] { return HasUtf8Blocks(term.Output()) || HasRawBlocks(term.Output()); }, 20000));
    term.Pump(300);
    EXPECT_EQ(HasUtf8Blocks(term.Output()), c.utf8) << "case " << &c - cases;
    EXPECT_EQ(HasRawBlocks(term.Output()), !c.utf8) << "case " << &c - cases;
    // One argument means no encoding switch was given, so the cursor request must be in the
    // output; with --utf8 added it must be absent.
    if (c.utf8) {
      // The probe's test character does not stay on the screen.
      EXPECT_EQ(term.Output().find("\x1b[6n") != std::string::npos, c.args.size() == 1);
    }
    term.Signal(SIGTERM);
    EXPECT_EQ(term.WaitExit(), 0);
  }
}
