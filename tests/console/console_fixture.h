// A console wired to pipes: everything the output device writes can be read
// back as bytes, and key bytes written to the keyboard pipe reach the devices.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console/console.h"

class ConsoleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(out_pipe_), 0);
    ASSERT_EQ(pipe(in_pipe_), 0);
    fcntl(out_pipe_[0], F_SETFL, O_NONBLOCK);
    fcntl(out_pipe_[1], F_SETPIPE_SZ, 1 << 20);
    SetInputDescriptor(in_pipe_[0]);
    InitConsole(out_pipe_[1]);
    ConOut = new TOutput(true, out_pipe_[1]);
    ConIn = new TInput();
    Drain();
  }
  void TearDown() override {
    delete ConOut;
    delete ConIn;
    ConOut = nullptr;
    ConIn = nullptr;
    SetInputDescriptor(0);
    for (int fd : {out_pipe_[0], out_pipe_[1], in_pipe_[0], in_pipe_[1]})
      if (fd >= 0) close(fd);
  }
  // Everything written to the terminal since the last call.
  std::string Drain() {
    std::string bytes;
    char chunk[4096];
    ssize_t got;
    while ((got = read(out_pipe_[0], chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
    return bytes;
  }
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
