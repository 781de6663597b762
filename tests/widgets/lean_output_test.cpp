// Lean output against the flushing of every write: the same screens at every
// pause, for fewer writes and bytes; cells the terminal already shows are never
// sent again; a restore sends only the cells that differ and leaves the
// terminal equal to the mirror.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ansi/ansi_display.h"
#include "console/console.h"
#include "shell/screen_transition.h"
#include "tests/console/console_pipes.h"
#include "vterm_screen.h"

namespace {

// A console on a pipe whose every byte goes into an emulator.
class LeanOutputTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenConsolePipes(out_, in_));
    dir_ = testing::TempDir();
    fixture_ = this;
  }
  void TearDown() override {
    SleepHook = saved_sleep_;
    CloseConsolePipes(out_, in_);
    fixture_ = nullptr;
  }
  void Open(bool lean, bool utf8 = true) {
    delete ConOut;
    delete ConIn;
    ConOut = new TOutput(true, out_[1]);
    ConIn = new TInput();
    ConOut->SetUtf8(utf8);
    utf8_ = utf8;
    ConOut->SetLeanOutput(lean);
    terminal_ = std::make_unique<VtermScreen>(utf8);
    Pump();
  }
  // Runs `draw` with every pause recorded as the cells the terminal shows then.
  std::vector<std::string> CellsAtPauses(const std::function<void()>& draw) {
    at_pauses_.clear();
    SleepHook = [](unsigned) {
      fixture_->Pump();
      fixture_->at_pauses_.push_back(fixture_->Cells());
    };
    draw();
    SleepMs(1);  // the wait after the drawing
    SleepHook = saved_sleep_;
    return at_pauses_;
  }
  // Whether the terminal shows every one of the 2,000 cells as a blank on black.
  bool AllBlankOnBlack() const {
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x)
        if (terminal_->Glyph(x, y) != ' ' || (terminal_->Attr(x, y) & 0xF0) != 0) return false;
    return true;
  }
  // Everything written so far, into the emulator; answers the bytes.
  std::string Pump() {
    const std::string bytes = ReadWaiting(out_[0]);
    terminal_->Feed(bytes);
    sent_ += bytes.size();
    return bytes;
  }
  // The emulator's 80x25 cells as the reader sees them, as one string: glyph
  // and colours, and for a blank only its background.
  std::string Cells() const {
    std::string cells;
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) {
        const std::uint32_t glyph = terminal_->Glyph(x, y);
        const int attr = terminal_->Attr(x, y);
        cells += std::to_string(glyph) + "/" + std::to_string(glyph == ' ' ? (attr & 0xF0) : attr) + " ";
      }
    return cells;
  }
  bool TerminalIsMirror() const {
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) {
        char ch = CellChar(x, y);
        std::uint8_t attr = CellAttr(x, y);
        const std::uint32_t glyph =
            utf8_ ? Cp437ToUnicode(static_cast<std::uint8_t>(ch)) : static_cast<std::uint8_t>(ch);
        if (terminal_->Glyph(x, y) != glyph) return false;
        int shown = terminal_->Attr(x, y);
        if (ch == ' ' ? (shown & 0xF0) != (attr & 0xF0) : shown != attr) return false;
      }
    return true;
  }

  int out_[2] = {-1, -1};
  int in_[2] = {-1, -1};
  std::string dir_;
  std::unique_ptr<VtermScreen> terminal_;
  bool utf8_ = true;
  std::size_t sent_ = 0;
  std::vector<std::string> at_pauses_;
  void (*saved_sleep_)(unsigned) = SleepHook;
  static LeanOutputTest* fixture_;
};
LeanOutputTest* LeanOutputTest::fixture_ = nullptr;

// A paced drawing of a screen with colours, cursor moves and line ends: at
// every one of its pauses the terminal shows in lean output exactly what it
// showed with every write flushed, and it got there in fewer writes and bytes.
TEST_F(LeanOutputTest, EveryPauseShowsWhatTheFlushedDrawingShowed) {
  std::string art;
  for (int row = 1; row <= 24; ++row) {
    art += "\x1b[" + std::to_string(row % 7 + 30) + "m" + std::string(static_cast<std::size_t>(row), '\xDB');
    art += "\x1b[1;3" + std::to_string(row % 8) + "m row " + std::to_string(row) + "\x1b[0m\xB0\xB1\xB2";
    if (row % 5 == 0) art += "\x1b[" + std::to_string(row) + ";60H\x1b[44mmoved\x1b[0m";
    art += "\r\n";
  }
  const std::string path = dir_ + "/lean-art.ans";
  {
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(art.data(), 1, art.size(), f);
    fclose(f);
  }
  std::vector<std::string> pauses[2];
  unsigned long writes[2] = {0, 0};
  std::size_t bytes[2] = {0, 0};
  for (int lean = 0; lean <= 1; ++lean) {
    Open(lean == 1);
    sent_ = 0;
    unsigned long before = ConOut->WriteCalls();
    at_pauses_.clear();
    SleepHook = [](unsigned) {
      fixture_->Pump();
      fixture_->at_pauses_.push_back(fixture_->Cells());
    };
    DisplayAnsiFile(path, 7);
    SleepMs(1);  // the wait after the drawing
    pauses[lean] = at_pauses_;
    writes[lean] = ConOut->WriteCalls() - before;
    bytes[lean] = sent_;
    EXPECT_TRUE(TerminalIsMirror()) << (lean ? "lean" : "flushed");
  }
  ASSERT_EQ(pauses[0].size(), pauses[1].size());
  ASSERT_GT(pauses[0].size(), 50u);
  for (std::size_t i = 0; i < pauses[0].size(); ++i) ASSERT_TRUE(pauses[1][i] == pauses[0][i]) << "pause " << i;
  EXPECT_LE(writes[1], pauses[1].size() + 2) << "one write per pause";
  EXPECT_LT(writes[1], writes[0]);
  EXPECT_LT(bytes[1], bytes[0]);
}

// The magazine's own screens at the reader's pace and every wipe after them,
// in both encodings: at every pause the terminal shows in lean output what it
// showed with every write flushed, and each wipe leaves all 2,000 cells blank
// on black.
TEST_F(LeanOutputTest, RealScreensAndWipesShowTheSameAtEveryPause) {
  const std::string dir = VESK_RESOURCE_DIR;
  const struct {
    const char* file;
    void (*wipe)();
  } cases[] = {{"logo.ans", WipeColumns}, {"menu.ans", WipeRows}, {"help.ans", WipeQuarters}};
  for (bool utf8 : {true, false})
    for (const auto& c : cases) {
      std::vector<std::string> pauses[2];
      for (int lean = 0; lean <= 1; ++lean) {
        Open(lean == 1, utf8);
        pauses[lean] = CellsAtPauses([&] {
          DisplayAnsiFile(dir + "/" + c.file, 30);
          c.wipe();
        });
        EXPECT_TRUE(TerminalIsMirror()) << c.file << (lean ? " lean" : " flushed");
        EXPECT_TRUE(AllBlankOnBlack()) << c.file << (lean ? " lean" : " flushed");
      }
      ASSERT_EQ(pauses[0].size(), pauses[1].size()) << c.file;
      ASSERT_GT(pauses[0].size(), 3u) << c.file;
      for (std::size_t i = 0; i < pauses[0].size(); ++i)
        ASSERT_TRUE(pauses[1][i] == pauses[0][i]) << c.file << (utf8 ? " UTF-8" : " code page 437") << ", pause " << i;
    }
}

// A cell written with the glyph and colours it already shows costs nothing; a
// run of such cells is passed with one cursor move.
TEST_F(LeanOutputTest, AnUnchangedCellIsNeverSent) {
  Open(true);
  WriteAt(1, 3, 0x1E, "same text, one change");
  SleepMs(1);
  Pump();
  WriteAt(1, 3, 0x1E, "same text, one chAnge");
  SleepMs(1);
  const std::string sent = Pump();
  // One cursor move and the one glyph that changed.
  EXPECT_EQ(sent.back(), 'A') << ::testing::PrintToString(sent);
  EXPECT_EQ(sent.substr(0, sent.size() - 1).find_first_not_of("\x1b[0123456789;ABCDH\r\n\b"), std::string::npos)
      << ::testing::PrintToString(sent);
  EXPECT_LE(sent.size(), 8u) << ::testing::PrintToString(sent);
  WriteAt(1, 3, 0x1E, "same text, one chAnge");
  SleepMs(1);
  EXPECT_EQ(Pump(), "");
  // A blank shows only its background: blanks in another foreground on the
  // same background change nothing the reader sees and are not sent; on
  // another background they are.
  WriteAt(5, 3, 0x1C, " ");
  WriteAt(11, 3, 0x17, " ");
  SleepMs(1);
  EXPECT_EQ(Pump(), "");
  WriteAt(5, 3, 0x2E, " ");
  SleepMs(1);
  const std::string background = Pump();
  EXPECT_NE(background.find("42m "), std::string::npos) << ::testing::PrintToString(background);
  EXPECT_TRUE(TerminalIsMirror());
}

// Nothing goes out between waits, however many flush points the drawing passes.
TEST_F(LeanOutputTest, OnlyAWaitSendsTheBuffer) {
  Open(true);
  unsigned long before = ConOut->WriteCalls();
  for (int row = 1; row <= 25; ++row) WriteAt(1, row, static_cast<std::uint8_t>(row), "a line of its own");
  WriteLineText("and a line end");
  FlushConsole();
  EXPECT_EQ(ConOut->WriteCalls(), before);
  EXPECT_EQ(Pump(), "");
  SleepMs(1);
  EXPECT_EQ(ConOut->WriteCalls(), before + 1);
  Pump();
  EXPECT_TRUE(TerminalIsMirror());
}

// A restore sends the cells the overlay changed and no others.
TEST_F(LeanOutputTest, ARestoreSendsOnlyTheCellsThatDiffer) {
  Open(true);
  for (int row = 1; row <= 25; ++row)
    WriteAt(1, row, static_cast<std::uint8_t>(16 + row % 7), std::string(79, 'a' + row % 26));
  SleepMs(1);
  Pump();
  TConsoleImageRec saved;
  SaveScreen(saved);
  for (int row = 10; row <= 12; ++row) WriteAt(20, row, 0x70, "an overlay");
  SleepMs(1);
  Pump();
  sent_ = 0;
  RestoreScreen(saved);
  SleepMs(1);
  const std::string sent = Pump();
  EXPECT_TRUE(TerminalIsMirror());
  // 30 cells changed: their glyphs, three moves and their colours.
  EXPECT_LE(sent.size(), 30u + 3 * 8 + 3 * 12) << ::testing::PrintToString(sent);
}

}  // namespace
