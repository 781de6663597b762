// A console whose output device writes into a pipe that the test reads back,
// with a keyboard pipe the test types into and a pause hook that records every
// pause instead of sleeping. The screen is checked in the device's mirror.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/console.h"

class ScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(out_pipe_), 0);
    ASSERT_EQ(pipe(key_pipe_), 0);
    fcntl(out_pipe_[0], F_SETFL, O_NONBLOCK);
    fcntl(out_pipe_[1], F_SETPIPE_SZ, 1 << 20);
    SetInputDescriptor(key_pipe_[0]);
    InitConsole(out_pipe_[1]);
    ConOut = new TOutput(true, out_pipe_[1]);
    ConIn = new TInput();
    Pauses().clear();
    saved_sleep_ = SleepHook;
    SleepHook = [](unsigned ms) { Pauses().push_back(ms); };
    TerminalBytes();
  }

  void TearDown() override {
    SleepHook = saved_sleep_;
    delete ConOut;
    delete ConIn;
    ConOut = nullptr;
    ConIn = nullptr;
    SetInputDescriptor(0);
    for (int fd : {out_pipe_[0], out_pipe_[1], key_pipe_[0], key_pipe_[1]})
      if (fd >= 0) close(fd);
  }

  static std::vector<unsigned>& Pauses() {
    static std::vector<unsigned> pauses;
    return pauses;
  }

  // Everything sent to the terminal since the last call.
  std::string TerminalBytes() {
    std::string bytes;
    char chunk[4096];
    ssize_t got;
    while ((got = read(out_pipe_[0], chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
    return bytes;
  }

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
