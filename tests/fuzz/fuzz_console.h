// A console for the fuzz targets. The output device is live and writes to
// /dev/null, so every byte still goes through its buffer, its code page
// translation and its write path; pauses return at once; the keyboard reads a
// pipe that holds the given bytes and then either ends, so that every read
// finishes, or stays open and empty, for code that only reads keys it was told
// are waiting.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "console/console.h"
#include "fuzz_check.h"

class FuzzConsole {
 public:
  enum class KeyboardEnd { Closed, Open };

  // `keys` are the bytes the keyboard will deliver.
  explicit FuzzConsole(std::string_view keys = {}, bool utf8 = false, KeyboardEnd end = KeyboardEnd::Closed) {
    static const int null_fd = OpenNull();
    int fds[2];
    FUZZ_CHECK(pipe(fds) == 0);
    // A pipe holds 64 KiB; callers keep their keys well below that.
    if (!keys.empty()) FUZZ_CHECK(write(fds[1], keys.data(), keys.size()) == static_cast<ssize_t>(keys.size()));
    key_fd_ = fds[0];
    if (end == KeyboardEnd::Closed)
      close(fds[1]);
    else
      key_writer_fd_ = fds[1];
    SetInputDescriptor(key_fd_);
    SleepHook = [](unsigned) {};
    InitConsole();
    ConOut = new TOutput(true, null_fd);
    ConOut->SetUtf8(utf8);
    ConIn = new TInput();
  }

  ~FuzzConsole() {
    delete ConOut;
    delete ConIn;
    ConOut = nullptr;
    ConIn = nullptr;
    SetInputDescriptor(0);
    close(key_fd_);
    if (key_writer_fd_ >= 0) close(key_writer_fd_);
  }

  FuzzConsole(const FuzzConsole&) = delete;
  FuzzConsole& operator=(const FuzzConsole&) = delete;

  // The tracked cursor is always on the 80x25 screen.
  static void CheckCursor() {
    FUZZ_CHECK(CursorColumn() >= 1 && CursorColumn() <= 80);
    FUZZ_CHECK(CursorRow() >= 1 && CursorRow() <= 25);
  }

 private:
  static int OpenNull() {
    int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    return fd;
  }

  int key_fd_ = -1;
  int key_writer_fd_ = -1;
};
