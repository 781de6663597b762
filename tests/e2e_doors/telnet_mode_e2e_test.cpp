// vesk --telnet: standard input and output are one accepted connection, as
// inetd or socket activation hand it over. Behind a telnet peer on a socket
// pair, and behind systemd-socket-activate with the real telnet client on a
// pseudo-terminal.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"
#include "telnet_caller.h"

namespace {

using doors::CallerOptions;
using doors::TelnetCaller;
using e2e::ListDir;

class TelnetModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = e2e::MakeTempDir("telnet");
    program_ = root_ + "/program";
    tmp_ = root_ + "/tmp";
    mkdir(program_.c_str(), 0700);
    mkdir(tmp_.c_str(), 0700);
  }
  void TearDown() override { e2e::RemoveTree(root_); }
  // vesk --telnet with the connection on its standard input and output.
  CallerOptions TelnetCall() const {
    CallerOptions options;
    options.program_dir = program_;
    options.args = {"--telnet"};
    options.env = {{"TMPDIR", tmp_}};
    options.on_stdio = true;
    return options;
  }

  std::string root_, program_, tmp_;
};

TEST_F(TelnetModeTest, NegotiatesCharacterModeAndTakesTheCallersEncoding) {
  TelnetCaller caller(TelnetCall());
  ASSERT_TRUE(caller.WaitForText("e x i t", 20000)) << caller.ScreenText();
  EXPECT_TRUE(caller.Asked(TELNET_WILL, TELNET_TELOPT_ECHO));
  EXPECT_TRUE(caller.Asked(TELNET_WILL, TELNET_TELOPT_SGA));
  EXPECT_TRUE(caller.Asked(TELNET_WILL, TELNET_TELOPT_BINARY));
  EXPECT_TRUE(caller.Asked(TELNET_DO, TELNET_TELOPT_BINARY));
  EXPECT_TRUE(caller.Asked(TELNET_DO, TELNET_TELOPT_NAWS));
  // The caller's screen answered the probe as a UTF-8 terminal: the art's
  // half blocks arrive as UTF-8, not as raw code page 437 bytes.
  EXPECT_NE(caller.Received().find("\xe2\x96\x80"), std::string::npos);
  EXPECT_TRUE(caller.ScreenHas("\xe2\x96\x80")) << caller.ScreenText();
  caller.Type("x");
  EXPECT_EQ(caller.WaitExit(), 0);
  EXPECT_TRUE(ListDir(tmp_).empty());
}

TEST_F(TelnetModeTest, ACallerFarAwayStillGetsUtf8WhenTheAnswerComesLate) {
  CallerOptions options = TelnetCall();
  options.answer_delay_ms = 2500;  // well past the probe's wait
  TelnetCaller caller(options);
  ASSERT_TRUE(caller.WaitForText("e x i t", 20000)) << caller.ScreenText();
  // The late answer turns UTF-8 on and the page is drawn again in it.
  EXPECT_TRUE(caller.WaitForText("\xe2\x96\x80", 10000)) << caller.ScreenText();
  caller.Type("x");
  EXPECT_EQ(caller.WaitExit(), 0);
}

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Whether something listens on the loopback port (read from the kernel's table:
// a test connection would start a vesk of its own).
bool Listening(int port) {
  char entry[64];
  snprintf(entry, sizeof entry, "0100007F:%04X 00000000:0000 0A", port);
  return e2e::ReadFile("/proc/net/tcp").find(entry) != std::string::npos;
}

TEST_F(TelnetModeTest, TheRealTelnetClientBehindSocketActivation) {
  if (access("/usr/bin/systemd-socket-activate", X_OK) != 0 || access("/usr/bin/telnet", X_OK) != 0)
    GTEST_SKIP() << "systemd-socket-activate or telnet is not installed";
  e2e::WriteFile(program_ + "/vesk", e2e::ReadFile(e2e::VeskExecutable()));
  chmod((program_ + "/vesk").c_str(), 0755);
  const int port = FreePort();
  const std::string listen = "127.0.0.1:" + std::to_string(port);
  const pid_t server = fork();
  if (server == 0) {
    setenv("TMPDIR", tmp_.c_str(), 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    const std::string vesk = program_ + "/vesk";
    execl("/usr/bin/systemd-socket-activate", "systemd-socket-activate", "-l", listen.c_str(), "-a", "--inetd",
          vesk.c_str(), "--telnet", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Stopped on every way out of the test, a failed assertion included.
  struct StopServer {
    pid_t pid;
    ~StopServer() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } stop_server{server};
  for (int i = 0; i < 100 && !Listening(port); ++i) usleep(20000);

  {
    e2e::Options options;
    options.program_dir = program_;
    options.program = "/usr/bin/telnet";
    options.args = {"127.0.0.1", std::to_string(port)};
    e2e::Terminal term(options);
    ASSERT_TRUE(term.WaitForText("e x i t", 20000)) << term.ScreenText();
    term.Pump(500);
    // The probe crossed the line: this UTF-8 terminal gets the art's glyphs.
    EXPECT_TRUE(term.ScreenHas("\xe2\x96\x80")) << term.ScreenText();
    // A new window size goes to the magazine as NAWS: the page moves to the
    // middle of the larger window.
    int col = 0, row = 0;
    ASSERT_TRUE(term.Find("e x i t", col, row)) << term.ScreenText();
    term.Resize(30, 100);
    int moved_col = 0, moved_row = 0;
    EXPECT_TRUE(term.WaitFor([&] { return term.Find("e x i t", moved_col, moved_row) && moved_col == col + 10; }))
        << term.ScreenText();
    EXPECT_EQ(moved_row, row + 2);
    term.Type("\x1b[B\r");
    ASSERT_TRUE(term.WaitForText("da news")) << term.ScreenText();
    term.Type("x");
    EXPECT_TRUE(term.WaitForText("VESK emag.")) << term.ScreenText();
    // The magazine closed the connection: the client says so and ends.
    EXPECT_NE(term.WaitExit(10000), -1);
    EXPECT_TRUE(term.ScreenHas("Connection closed by foreign host.")) << term.ScreenText();
  }
  EXPECT_EQ(ListDir(program_), std::vector<std::string>{"vesk"});
  EXPECT_TRUE(ListDir(tmp_).empty());
}

}  // namespace
