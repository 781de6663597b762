// A console for widget tests: the output device writes into a pipe (so the
// bytes can be read back or fed to a terminal emulator) and keeps its mirror;
// the keyboard is a pipe that the test writes real key bytes into. Pauses go
// through a hook that counts them without sleeping.
#pragma once

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/console/console_pipes.h"

// Named key sequences as an xterm sends them.
namespace Keys {
inline const std::string Up = "\x1b[A";
inline const std::string Down = "\x1b[B";
inline const std::string Right = "\x1b[C";
inline const std::string Left = "\x1b[D";
inline const std::string Home = "\x1b[H";
inline const std::string End = "\x1b[F";
inline const std::string PgUp = "\x1b[5~";
inline const std::string PgDn = "\x1b[6~";
inline const std::string Delete = "\x1b[3~";
inline const std::string Insert = "\x1b[2~";
inline const std::string CtrlLeft = "\x1b[1;5D";
inline const std::string CtrlRight = "\x1b[1;5C";
inline const std::string F1 = "\x1bOP";
inline const std::string F5 = "\x1b[15~";
inline const std::string Backspace = "\x7f";
inline const std::string Enter = "\r";
// A lone Escape is only told apart by the pause after it: send it last, or as a
// stage of its own (TypeInStages).
inline const std::string Escape = "\x1b";
}  // namespace Keys

class WidgetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenConsolePipes(out_pipe_, in_pipe_));
    ConOut = new TOutput(true, out_pipe_[1]);
    ConIn = new TInput();
    Drain();
    sleeps_.clear();
    on_sleep_ = nullptr;
    fixture_ = this;
    saved_sleep_ = SleepHook;
    SleepHook = [](unsigned ms) {
      fixture_->sleeps_.push_back(ms);
      // A lone Escape becomes a key only once its 10 ms are over: while one
      // waits, pause for real, or an animation would spin and fill the pipe.
      if (ConIn != nullptr && ConIn->SequenceBegun()) usleep(1000);
      if (fixture_->on_sleep_) fixture_->on_sleep_(fixture_->sleeps_.size());
    };
  }

  void TearDown() override {
    SetWaitHook(nullptr);
    stages_.clear();
    before_stage_ = nullptr;
    SleepHook = saved_sleep_;
    CloseConsolePipes(out_pipe_, in_pipe_);
    fixture_ = nullptr;
  }

  // Everything written to the terminal since the last call.
  std::string Drain() {
    std::string bytes = ReadWaiting(out_pipe_[0]);
    output_ += bytes;
    return bytes;
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(in_pipe_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Types the first stage now and each further one when the keyboard is about
  // to wait for input with every byte before it taken and no sequence begun: the
  // moment a reader would type again. Only a lone Escape needs a stage of its
  // own, since the byte after it must not arrive within the wait that tells it
  // from the start of a sequence.
  void TypeInStages(std::vector<std::string> stages) {
    stages_.assign(stages.begin(), stages.end());
    stages_typed_ = 0;
    TypeNextStage();
    SetWaitHook([] { fixture_->OnKeyboardWait(); });
  }
  void OnKeyboardWait() {
    int waiting = 0;
    if (stages_.empty() || ConIn->SequenceBegun() || ioctl(in_pipe_[0], FIONREAD, &waiting) != 0 || waiting != 0)
      return;
    TypeNextStage();
  }
  void TypeNextStage() {
    if (stages_.empty()) return;
    if (stages_typed_++ > 0 && before_stage_) before_stage_();
    Type(stages_.front());
    stages_.pop_front();
  }
  bool AllStagesTyped() const { return stages_.empty(); }

  // Fills the whole screen with a pattern, so that cells a widget must not touch can be checked.
  void FillScreen(char ch = 'Z', std::uint8_t attr = 0x13) {
    for (int y = 1; y <= 25; ++y) WriteAt(1, y, attr, ShortStr(std::string(y == 25 ? 79 : 80, ch)));
    MoveTo(1, 1);
    SetAttribute(7);
    Drain();
  }

  std::string RowText(int y, int from = 1, int to = 80) {
    std::string text;
    for (int x = from; x <= to; ++x) text.push_back(CellChar(x, y));
    return text;
  }
  // Attributes of a run of cells, one per column, for comparing runs at a glance.
  std::vector<int> RowAttrs(int y, int from, int to) {
    std::vector<int> attrs;
    for (int x = from; x <= to; ++x) attrs.push_back(CellAttr(x, y));
    return attrs;
  }
  // The whole mirror, cursor and attribute: equal snapshots mean an equal screen.
  struct Screen {
    std::vector<TCharInfo> cells;
    int col, row, attr;
    bool operator==(const Screen& other) const {
      if (col != other.col || row != other.row || attr != other.attr) return false;
      for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].Attr != other.cells[i].Attr || cells[i].Ch != other.cells[i].Ch) return false;
      return true;
    }
  };
  Screen Capture() {
    Screen screen{{}, CursorColumn(), CursorRow(), CurrentAttribute()};
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) screen.cells.push_back(ConOut->Cells.Rows[y - 1].Cells[x - 1]);
    return screen;
  }
  // The first cell where two screens differ, for a readable failure.
  static std::string FirstDifference(const Screen& a, const Screen& b) {
    for (std::size_t i = 0; i < a.cells.size(); ++i)
      if (a.cells[i].Attr != b.cells[i].Attr || a.cells[i].Ch != b.cells[i].Ch)
        return "column " + std::to_string(i % 80 + 1) + " row " + std::to_string(i / 80 + 1) + ": '" +
               std::string(1, a.cells[i].Ch) + "'/" + std::to_string(a.cells[i].Attr) + " against '" +
               std::string(1, b.cells[i].Ch) + "'/" + std::to_string(b.cells[i].Attr);
    return "cursor or attribute";
  }

  int out_pipe_[2] = {-1, -1};
  int in_pipe_[2] = {-1, -1};
  std::string output_;                               // every byte drained so far
  std::vector<unsigned> sleeps_;                     // every pause asked for, in milliseconds
  std::function<void(std::size_t count)> on_sleep_;  // called after each pause is counted
  std::deque<std::string> stages_;                   // keys still to type, stage by stage
  int stages_typed_ = 0;
  std::function<void()> before_stage_;  // called just before each stage after the first
  static inline WidgetFixture* fixture_ = nullptr;
  void (*saved_sleep_)(unsigned) = nullptr;  // the sleep hook before the test
};
