// A console wired to pipes: everything the output device writes can be read
// back as bytes, and key bytes written to the keyboard pipe reach the devices.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console/console.h"
#include "console_pipes.h"

class ConsoleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenConsolePipes(out_pipe_, in_pipe_));
    ConOut = new TOutput(true, out_pipe_[1]);
    ConIn = new TInput();
    Drain();
  }
  void TearDown() override {
    ExpectCursorReport(false);
    CloseConsolePipes(out_pipe_, in_pipe_);
  }
  // Everything written to the terminal since the last call.
  std::string Drain() { return ReadWaiting(out_pipe_[0]); }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(in_pipe_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseKeyboard() {
    close(in_pipe_[1]);
    in_pipe_[1] = -1;
  }
  std::string RowText(int y, int from = 1, int to = 80) {
    std::string text;
    for (int x = from; x <= to; ++x) text.push_back(CellChar(x, y));
    return text;
  }

  int out_pipe_[2] = {-1, -1};
  int in_pipe_[2] = {-1, -1};
};
