// The pipes that console, screen and widget tests wire the devices to: the
// output device writes into one that the test reads back without waiting, and
// the keyboard reads the other, which the test writes key bytes into.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console/console.h"

// Makes both pipes, with room in the output pipe for many screens, and points
// the keyboard and the console at them. The devices are not made.
inline void OpenConsolePipes(int (&out)[2], int (&in)[2]) {
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(in), 0);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  fcntl(out[1], F_SETPIPE_SZ, 1 << 20);
  SetInputDescriptor(in[0]);
  InitConsole();
}

// Frees the devices, gives the keyboard its own descriptor back and closes
// every pipe end still open.
inline void CloseConsolePipes(int (&out)[2], int (&in)[2]) {
  delete ConOut;
  delete ConIn;
  ConOut = nullptr;
  ConIn = nullptr;
  SetInputDescriptor(0);
  for (int fd : {out[0], out[1], in[0], in[1]})
    if (fd >= 0) close(fd);
}

// Everything the pipe's read end holds now.
inline std::string ReadWaiting(int fd) {
  std::string bytes;
  char chunk[4096];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(got));
  return bytes;
}
