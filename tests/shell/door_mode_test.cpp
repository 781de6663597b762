// A caller's telnet session from its start: what the caller's client sends
// while the magazine waits for it to take character mode.
#include "shell/door_mode.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "console/console.h"
#include "console/input_device.h"
#include "console/output_device.h"
#include "console/telnet_link.h"
#include "shell/session.h"

namespace {

class DoorModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    SetInputDescriptor(fds_[0]);
    ConIn = new TInput();
  }
  void TearDown() override {
    delete ConIn;
    ConIn = nullptr;
    SetInputReader(nullptr);
    SetOutputWriter(nullptr);
    SetInputDescriptor(0);
    for (int fd : fds_) close(fd);
  }
  void FromClient(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int fds_[2] = {-1, -1};
};

// The keys come back into a byte ring of 256: a paste longer than that, sent
// before the client's answers, still reaches the keyboard whole and in order.
TEST_F(DoorModeTest, APasteDuringTheNegotiationArrivesWhole) {
  std::string paste;
  for (int line = 0; paste.size() < 2000; ++line) paste += "pasted line " + std::to_string(line) + " ";
  FromClient(paste + "\xff\xfd\x01\xff\xfd\x03");  // then DO ECHO, DO SGA: character mode taken
  DoorSession door;
  door.active = door.telnet = door.negotiate = true;
  door.input_fd = door.output_fd = fds_[0];
  TSession run;
  StartDoorSession(door, run);
  std::string keys;
  while (keys.size() < paste.size() && ConIn->KeyAvailable()) keys.push_back(static_cast<char>(ConIn->NextKey()));
  EXPECT_EQ(keys, paste);
  EXPECT_TRUE(CurrentTelnetLink()->Settled()) << "the answers after the paste are read all the same";
}

}  // namespace
