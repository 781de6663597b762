// The telnet link between the magazine and a caller: the bytes it puts on the
// wire, the keys it takes out of what the caller's client sends, the window
// size, and the keyboard reading through it.
#include "console/telnet_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "console/input_device.h"
#include "console/output_device.h"

namespace {

class TelnetLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    fcntl(fds_[1], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    for (int fd : fds_)
      if (fd >= 0) close(fd);
  }

  // Everything the link has written so far.
  std::string Wire() {
    std::string bytes;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fds_[1], chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(got));
    return bytes;
  }

  std::string Keys(TelnetLink& link, const std::string& from_client) {
    std::string keys(from_client.size(), '\0');
    const std::size_t n = link.Receive(reinterpret_cast<const unsigned char*>(from_client.data()), from_client.size(),
                                       reinterpret_cast<unsigned char*>(keys.data()));
    keys.resize(n);
    return keys;
  }

  int fds_[2] = {-1, -1};
};

const std::string kIac = "\xff";

TEST_F(TelnetLinkTest, DoublesEveryFfGoingOut) {
  TelnetLink link(fds_[0]);
  const std::string screen = "\x1b[1;1H\xff\xdb\xff\xff";
  link.Send(reinterpret_cast<const unsigned char*>(screen.data()), screen.size());
  EXPECT_EQ(Wire(), "\x1b[1;1H\xff\xff\xdb\xff\xff\xff\xff");
}

TEST_F(TelnetLinkTest, NegotiatesCharacterModeBinaryAndWindowSize) {
  TelnetLink link(fds_[0]);
  link.Negotiate();
  EXPECT_EQ(Wire(), kIac + "\xfb\x01" + kIac + "\xfb\x03" + kIac + "\xfd\x03" + kIac + std::string("\xfb\x00", 2) +
                        kIac + std::string("\xfd\x00", 2) + kIac + "\xfd\x1f");
  EXPECT_FALSE(link.Settled());
  Keys(link, kIac + "\xfd\x01" + kIac + "\xfd\x03");
  EXPECT_TRUE(link.Settled());
}

struct InputCase {
  const char* what;
  std::string from_client;
  std::string keys;
};

class TelnetInput : public TelnetLinkTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(TelnetInput, LeavesOnlyTheCallersKeys) {
  TelnetLink link(fds_[0]);
  EXPECT_EQ(Keys(link, GetParam().from_client), GetParam().keys) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetInput,
    ::testing::Values(
        InputCase{"plain keys", "ab\x1b[A", "ab\x1b[A"},
        InputCase{"a doubled FF is one FF", "a" + kIac + kIac + "b",
                  "a\xff"
                  "b"},
        InputCase{"commands are taken out", "a" + kIac + "\xf1" + "b" + kIac + "\xf6" + kIac + "\xf9" + "c", "abc"},
        InputCase{"negotiation is taken out", kIac + "\xfb\x1f" + "x" + kIac + "\xfe\x01", "x"},
        InputCase{"a window size is taken out", "q" + kIac + "\xfa\x1f\x00\x64\x00\x28" + kIac + "\xf0" + "w", "qw"},
        InputCase{"CR NUL is Enter", std::string("\r\0z", 3), "\rz"}, InputCase{"CR LF is Enter", "\r\nz", "\rz"},
        InputCase{"two Enters", std::string("\r\0\r\n", 4), "\r\r"},
        InputCase{"a lone LF and a NUL elsewhere stay", std::string("\n\0", 2), std::string("\n\0", 2)},
        InputCase{"garbage after IAC carries no key", kIac + "\x01" + kIac + "\xfa\x05" + "zz" + kIac + "\xf0", ""},
        InputCase{"keys after garbage still come",
                  "\xff\xf1\xff\xf6\xff\xfa\x18" + std::string("\0", 1) + "junk\xff\xf0\xff\x05\x1b[B", "\x1b[B"},
        // Subnegotiations that their client never ends.
        InputCase{"a window size ends after its four bytes",
                  kIac + "\xfa\x1f" + std::string("\x00\x50\x00\x18", 4) + "ab\r", "ab\r"},
        InputCase{"a doubled FF after a window size's four bytes is a key",
                  kIac + "\xfa\x1f" + std::string("\x00\x50\x00\x18", 4) + kIac + kIac + "z", "\xffz"},
        InputCase{"any other ends after its longest length",
                  kIac + "\xfa\x18" + std::string(TelnetLink::kMaxSubnegotiation, 'j') + "keys", "keys"},
        InputCase{"a fresh command ends one", kIac + "\xfa\x18" + "xterm" + kIac + "\xfb\x01" + "k", "k"},
        InputCase{"a doubled FF is one byte of it",
                  kIac + "\xfa\x1f" + kIac + kIac + kIac + kIac + kIac + kIac + kIac + kIac + kIac + "\xf0" + "w",
                  "w"}));

// A client that broke off its window size: the keys its caller types later, in
// reads of their own, all come, and the size it did send is taken.
TEST_F(TelnetLinkTest, KeysAfterAnUnendedWindowSizeStillCome) {
  TelnetLink link(fds_[0]);
  EXPECT_EQ(Keys(link, kIac + "\xfa\x1f" + std::string("\x00\x64", 2)), "");
  EXPECT_EQ(Keys(link, std::string("\x00\x28", 2)), "");
  EXPECT_EQ(Keys(link, "x"), "x");
  EXPECT_EQ(Keys(link, std::string("\r\0", 2)), "\r");
  EXPECT_EQ(link.Columns(), 100);
  EXPECT_EQ(link.Rows(), 40);
  // A window size after it is read as ever.
  Keys(link, kIac + "\xfa\x1f" + std::string("\x00\x50\x00\x18", 4) + kIac + "\xf0");
  EXPECT_EQ(link.Columns(), 80);
  EXPECT_EQ(Keys(link, "q"), "q");
}

TEST_F(TelnetLinkTest, EnterSplitAcrossReadsIsStillOneKey) {
  TelnetLink link(fds_[0]);
  EXPECT_EQ(Keys(link, "\r"), "\r");
  EXPECT_EQ(Keys(link, std::string("\0k", 2)), "k");
}

TEST_F(TelnetLinkTest, ACompressingClientGetsNoMoreKeysThanBytesAtATime) {
  // A client that starts compressing its side: 29 bytes of zlib hold 5000 keys.
  TelnetLink link(fds_[0]);
  const char compressed[] =
      "\x78\x9c\xed\xc1\x31\x01\x00\x00\x00\xc2\xa0\x6c\xeb\x5f\xca\x14\x7e\x40\x01\x00\x00\x00\x00\x6f"
      "\x03\x29\x29\xf5\xc5";
  const std::string start = kIac + "\xfa\x56" + kIac + "\xf0";
  std::string wire = start + std::string(compressed, 29);
  ASSERT_EQ(wire.size(), 34u);
  // Keys land in a buffer with a guard after it.
  std::string keys(wire.size() + 16, '#');
  const std::size_t got = link.Receive(reinterpret_cast<const unsigned char*>(wire.data()), wire.size(),
                                       reinterpret_cast<unsigned char*>(keys.data()));
  EXPECT_LE(got, wire.size());
  EXPECT_EQ(keys.substr(wire.size()), std::string(16, '#'));
  std::size_t total = got;
  unsigned char more[256];
  while (link.HasPendingKeys()) {
    const std::size_t step = link.TakePendingKeys(more, sizeof more);
    ASSERT_GT(step, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(more), step), std::string(step, 'A'));
    total += step;
  }
  // What did not fit is kept, up to a bound.
  EXPECT_EQ(total, got + TelnetLink::kMaxPendingKeys);
}

TEST_F(TelnetLinkTest, WindowSizeIsKeptWithinBounds) {
  TelnetLink link(fds_[0]);
  static int seen_columns = 0;
  static int seen_rows = 0;
  link.SetWindowSizeSink([](int columns, int rows) {
    seen_columns = columns;
    seen_rows = rows;
  });
  auto naws = [](const std::string& four) { return kIac + "\xfa\x1f" + four + kIac + "\xf0"; };
  EXPECT_FALSE(link.HasWindowSize());
  Keys(link, naws(std::string("\x00\x84\x00\x32", 4)));
  EXPECT_EQ(link.Columns(), 132);
  EXPECT_EQ(link.Rows(), 50);
  EXPECT_EQ(seen_columns, 132);
  EXPECT_EQ(seen_rows, 50);
  // 0x0 is a client that does not know: the last size stands.
  Keys(link, naws(std::string("\x00\x00\x00\x00", 4)));
  EXPECT_EQ(link.Columns(), 132);
  EXPECT_EQ(link.Rows(), 50);
  // 65535x65535 (0xFF doubled on the wire) is cut to the largest side kept.
  Keys(link, naws(kIac + kIac + kIac + kIac + kIac + kIac + kIac + kIac));
  EXPECT_EQ(link.Columns(), TelnetLink::kMaxSide);
  EXPECT_EQ(link.Rows(), TelnetLink::kMaxSide);
  // A report of the wrong length is no size.
  Keys(link, naws(std::string("\x00\x50", 2)));
  EXPECT_EQ(link.Columns(), TelnetLink::kMaxSide);
}

TEST_F(TelnetLinkTest, AGoneCallerBreaksTheLinkInsteadOfTheProgram) {
  TelnetLink link(fds_[0]);
  close(fds_[1]);
  fds_[1] = -1;
  const std::string screen(8192, 'x');
  link.Send(reinterpret_cast<const unsigned char*>(screen.data()), screen.size());
  EXPECT_TRUE(link.Broken());
}

// A caller whose client stops reading, on a blocking socket as a board or
// inetd hands it over: the link breaks after its stall time instead of the
// magazine waiting in a write for ever.
TEST_F(TelnetLinkTest, ACallerWhoTakesNothingBreaksTheLinkInsteadOfHangingIt) {
  ASSERT_EQ(fcntl(fds_[0], F_GETFL) & O_NONBLOCK, 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TelnetLink link(fds_[0], 200);
    const std::string screen(1 << 22, 'x');
    link.Send(reinterpret_cast<const unsigned char*>(screen.data()), screen.size());
    _exit(link.Broken() ? 0 : 1);
  }
  int status = -1;
  for (int waited = 0; waited < 100 && waitpid(child, &status, WNOHANG) == 0; ++waited) usleep(50000);
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the write still waits after 5 seconds";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The socket is left as the board handed it over.
  EXPECT_EQ(fcntl(fds_[0], F_GETFL) & O_NONBLOCK, 0);
}

// A client that asks a thousand questions in one read gets every answer, in
// one write: answered one send each, they fill the socket with small packets
// before the client has read any, and the link would break.
TEST_F(TelnetLinkTest, TheAnswersToOneReadGoOutTogether) {
  TelnetLink link(fds_[0], 50);
  std::string questions;
  for (int i = 0; i < 1000; ++i) questions += kIac + "\xfd\xc8";  // DO an option we do not have
  unsigned char keys[3000];
  EXPECT_EQ(link.Receive(reinterpret_cast<const unsigned char*>(questions.data()), questions.size(), keys), 0u);
  EXPECT_FALSE(link.Broken());
  std::string answers;
  char chunk[4096];
  ssize_t got;
  fcntl(fds_[1], F_SETFL, O_NONBLOCK);
  while ((got = read(fds_[1], chunk, sizeof chunk)) > 0) answers.append(chunk, static_cast<std::size_t>(got));
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += kIac + "\xfc\xc8";  // WONT, every one
  EXPECT_EQ(answers, expected);
}

TEST_F(TelnetLinkTest, KeyboardReadsKeysThroughTheLink) {
  InstallTelnetLink(fds_[0]);
  SetInputDescriptor(fds_[0]);
  {
    TInput keyboard;
    // A window size alone is no key: nothing is pending after it.
    const std::string naws = kIac + "\xfa\x1f" + std::string("\x00\x50\x00\x18", 4) + kIac + "\xf0";
    ASSERT_EQ(write(fds_[1], naws.data(), naws.size()), static_cast<ssize_t>(naws.size()));
    EXPECT_FALSE(keyboard.KeyAvailable());
    EXPECT_EQ(CurrentTelnetLink()->Columns(), 80);
    const std::string typed = "x" + kIac + "\xf1" + std::string("\r\0", 2);
    ASSERT_EQ(write(fds_[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    EXPECT_EQ(keyboard.NextKey(), 'x');
    EXPECT_EQ(keyboard.NextKey(), 13);
    EXPECT_FALSE(keyboard.KeyAvailable());
  }
  SetInputReader(nullptr);
  SetOutputWriter(nullptr);
  SetInputDescriptor(0);
}

}  // namespace
