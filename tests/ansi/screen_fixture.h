// A console whose output device writes into a pipe that the test reads back,
// with a keyboard pipe the test types into and a pause hook that records every
// pause instead of sleeping. The screen is checked in the device's mirror.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "tests/console/console_pipes.h"

class ScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenConsolePipes(out_pipe_, key_pipe_));
    ConOut = new TOutput(true, out_pipe_[1]);
    ConIn = new TInput();
    Pauses().clear();
    saved_sleep_ = SleepHook;
    SleepHook = [](unsigned ms) { Pauses().push_back(ms); };
    TerminalBytes();
  }

  void TearDown() override {
    SleepHook = saved_sleep_;
    CloseConsolePipes(out_pipe_, key_pipe_);
  }

  static std::vector<unsigned>& Pauses() {
    static std::vector<unsigned> pauses;
    return pauses;
  }

  // Everything sent to the terminal since the last call.
  std::string TerminalBytes() { return ReadWaiting(out_pipe_[0]); }

  void PressKeys(const std::string& bytes) {
    ASSERT_EQ(write(key_pipe_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // The characters of row y from column `from` to `to`, as the mirror holds them.
  static std::string RowText(int y, int from = 1, int to = 80) {
    std::string text;
    for (int x = from; x <= to; ++x) text.push_back(CellChar(x, y));
    return text;
  }

  // The row's text without the blanks at its end.
  static std::string RowShown(int y) {
    std::string text = RowText(y);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  int out_pipe_[2] = {-1, -1};
  int key_pipe_[2] = {-1, -1};
  void (*saved_sleep_)(unsigned) = nullptr;
};
