// The platform chores: a write larger than a pipe holds arrives whole, and a
// file is read whole, up to a limit, never from a pipe.
#include "util/platform.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>

namespace {

TEST(Platform, WriteAllGoesOnAfterShortWrites) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string bytes(1 << 20, 'v');  // far more than a pipe buffers
  std::string got;
  std::thread reader([&] {
    char block[4096];
    ssize_t n;
    while ((n = read(fds[0], block, sizeof block)) > 0) got.append(block, static_cast<std::size_t>(n));
  });
  EXPECT_TRUE(WriteAll(fds[1], bytes));
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(got, bytes);

  EXPECT_FALSE(WriteAll(-1, "x"));
  EXPECT_EQ(errno, EBADF);
}

// The termination handler's farewell to a caller whose client reads nothing:
// once the socket takes no more, the write gives up instead of blocking the
// handler (and the process) until the connection times out. Writes to a pipe
// still go out whole.
TEST(Platform, SignalSafeWriteGivesUpOnASocketThatTakesNothing) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const std::string block(4096, 'v');
  // Fill the socket with sends that do not wait; the descriptor itself stays
  // blocking, as a board's socket is.
  while (send(pair[0], block.data(), block.size(), MSG_DONTWAIT) > 0) {
  }
  EXPECT_EQ(fcntl(pair[0], F_GETFL) & O_NONBLOCK, 0);
  WriteAllSignalSafe(pair[0], block.data(), block.size());  // returns: a hang here fails the test
  for (int fd : pair) close(fd);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  WriteAllSignalSafe(fds[1], "farewell", 8);
  char got[16] = {};
  EXPECT_EQ(read(fds[0], got, sizeof got), 8);
  EXPECT_STREQ(got, "farewell");
  for (int fd : fds) close(fd);
}

TEST(Platform, ReadWholeFileReadsRegularFilesUpToTheLimit) {
  char dir[] = "/tmp/vesk-platform-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/file";
  const std::string fifo = std::string(dir) + "/fifo";
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fputs("0123456789", out);
  std::fclose(out);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  std::string bytes;
  int error_number = 0;
  EXPECT_EQ(ReadWholeFile(path, 100, bytes, error_number), TWholeFile::Read);
  EXPECT_EQ(bytes, "0123456789");
  EXPECT_EQ(ReadWholeFile(path, 4, bytes, error_number), TWholeFile::Read);
  EXPECT_EQ(bytes, "0123");
  EXPECT_EQ(ReadWholeFile(fifo, 100, bytes, error_number), TWholeFile::NotRegular) << "a pipe never blocks the read";
  EXPECT_EQ(ReadWholeFile(dir, 100, bytes, error_number), TWholeFile::NotRegular);
  EXPECT_EQ(ReadWholeFile(std::string(dir) + "/missing", 100, bytes, error_number), TWholeFile::CannotOpen);
  EXPECT_EQ(error_number, ENOENT);
  EXPECT_TRUE(bytes.empty());

  unlink(fifo.c_str());
  unlink(path.c_str());
  rmdir(dir);
}

}  // namespace
