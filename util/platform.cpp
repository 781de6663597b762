// The platform chores over POSIX.
#include "util/platform.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

// Wraps POSIX calls so that short transfers and interrupting signals do not end the work early.
// The writers and ReadWholeFile loop, moving past the bytes already handled and repeating a call
// that fails with EINTR. The sleep likewise resumes after a signal.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void WriteAllSignalSafe(int fd, const char* bytes, std::size_t count) {
  // The first send finds out what `fd` is: ENOTSOCK transfers nothing and switches the remaining
  // bytes to write.
  bool socket = true;
  while (count > 0) {
    // To a socket each send is non-blocking on its own: a caller whose client
    // takes nothing more must not hold the process in a write it cannot end.
    ssize_t done = socket ? send(fd, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL) : -1;
    if (done < 0 && socket && errno == ENOTSOCK) {
      socket = false;
      continue;
    }
    if (!socket) done = write(fd, bytes, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    bytes += done;
    count -= static_cast<std::size_t>(done);
  }
}

TWholeFile ReadWholeFile(const std::string& path, std::size_t limit, std::string& bytes, int& error_number) {
  bytes.clear();
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before fstat could
  // reject it.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error_number = errno;
    return TWholeFile::CannotOpen;
  }
  struct stat info {};
  // Checking the descriptor, not the path, ties the answer to the file actually opened.
  // `error_number` is left untouched on this exit.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return TWholeFile::NotRegular;
  }
  // The full limit is allocated up front, whatever the file's size, and trimmed to the bytes read
  // at the end.
  bytes.resize(limit);
  std::size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t got = read(fd, bytes.data() + have, bytes.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error_number = errno;
      close(fd);
      bytes.clear();
      return TWholeFile::CannotRead;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  close(fd);
  bytes.resize(have);
  return TWholeFile::Read;
}

void RemoveIfStillMade(const std::string& path, const struct stat& made) {
  // lstat compares a symbolic link itself, not the file it points to.
  struct stat there {};
  if (lstat(path.c_str(), &there) == 0 && there.st_dev == made.st_dev && there.st_ino == made.st_ino)
    unlink(path.c_str());
}

void SleepMilliseconds(unsigned milliseconds) {
  timespec pause{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // nanosleep stores the unslept time back into `pause`, so a repeat sleeps only the remainder.
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}
