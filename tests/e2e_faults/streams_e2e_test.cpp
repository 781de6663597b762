// Standard input and output that are not the terminal: end of input from the
// start, keys from a pipe, the screen going to a file or to a pipe nobody reads
// any more. Each run still ends with status 0, the terminal as it was and
// nothing left behind.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fault_fixture.h"

using namespace faults;

namespace {

class StreamsTest : public FaultTest {
 protected:
  Options Behind(const std::string& redirections) {
    InstallBehind(redirections);
    Options options = Make();
    options.copy_executable = false;
    return options;
  }
  // The run's exit banner closes what it wrote.
  static bool EndsWithBanner(const std::string& bytes) {
    return bytes.find(text::Banner + "\r\n   https://vesk.example\r\n\r\n") != std::string::npos &&
           bytes.size() - bytes.rfind(text::Banner) < 64;
  }
};

TEST_F(StreamsTest, EndOfInputFromTheStartRunsTheExitSequence) {
  const std::string out = outside_ + "/screen.bin";
  const struct {
    const char* what;
    std::string redirections;
    bool screen_on_terminal;
  } cases[] = {
      {"input /dev/null", "</dev/null", true},
      {"input /dev/null, output a file", "</dev/null >'" + out + "'", false},
  };
  for (const auto& c : cases) {
    Terminal& run = Start(Behind(c.redirections));
    ASSERT_EQ(run.WaitExit(20000), 0) << c.what << "\n" << run.ScreenText();
    EXPECT_TRUE(run.SettingsRestored()) << c.what;
    if (c.screen_on_terminal) {
      EXPECT_TRUE(EndsWithBanner(run.Output())) << c.what << "\n" << run.ScreenText();
    } else {
      EXPECT_TRUE(EndsWithBanner(ReadFile(out))) << c.what;
      unlink(out.c_str());
    }
    ExpectNothingLeft({"vesk.bin"});
  }
}

TEST_F(StreamsTest, KeysFromAPipe) {
  const std::string keys = outside_ + "/keys";
  for (const char* way_out : {"x typed", "pipe closed"}) {
    ASSERT_EQ(mkfifo(keys.c_str(), 0600), 0);
    Terminal& run = Start(Behind("<'" + keys + "'"));
    // Blocks until the run opens the pipe for reading.
    const int writer = open(keys.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_TRUE(AtMainMenu(run)) << way_out << "\n" << run.ScreenText();
    if (std::string(way_out) == "x typed") {
      ASSERT_EQ(write(writer, "x", 1), 1);
      EXPECT_EQ(run.WaitExit(), 0) << way_out;
      close(writer);
    } else {
      close(writer);
      EXPECT_EQ(run.WaitExit(), 0) << way_out;
    }
    EXPECT_TRUE(run.SettingsRestored()) << way_out;
    EXPECT_TRUE(EndsWithBanner(run.Output())) << way_out << "\n" << run.ScreenText();
    unlink(keys.c_str());
    ExpectNothingLeft({"vesk.bin"});
  }
}

// Only the keyboard is the terminal. With the screen going to a file, the
// keyboard's terminal is the one put in raw mode: a key acts at once, without
// Enter and without an echo, and the settings come back at the end.
TEST_F(StreamsTest, ScreenToAFile) {
  const std::string out = outside_ + "/screen.bin";
  Terminal& run = Start(Behind(">'" + out + "'"));
  ASSERT_TRUE(run.WaitFor([&] { return ReadFile(out).find("e x i t") != std::string::npos; }, 20000));
  run.Pump(500);
  EXPECT_FALSE(run.Exited());
  EXPECT_EQ(run.SettingsNow().c_lflag & (ICANON | ECHO), 0u);
  run.Type("x");
  ASSERT_EQ(run.WaitExit(), 0);
  EXPECT_TRUE(run.SettingsRestored());
  EXPECT_TRUE(EndsWithBanner(ReadFile(out)));
  unlink(out.c_str());
  ExpectNothingLeft({"vesk.bin"});
}

TEST_F(StreamsTest, ScreenToAPipeNobodyReadsAnyMore) {
  const std::string screen = outside_ + "/screen";
  ASSERT_EQ(mkfifo(screen.c_str(), 0600), 0);
  // Opened before the run, so that its open for writing does not wait.
  int reader = open(screen.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Terminal& run = Start(Behind(">'" + screen + "'"));
  // Read the logo and the main menu up to its lightbar (a key typed while a
  // screen is drawn is not heard; the lightbar waits for one), then stop
  // reading.
  std::string got;
  ASSERT_TRUE(run.WaitFor(
      [&] {
        char chunk[4096];
        ssize_t n;
        while ((n = read(reader, chunk, sizeof chunk)) > 0) got.append(chunk, static_cast<std::size_t>(n));
        return got.find("e x i t") != std::string::npos;
      },
      20000));
  close(reader);
  // Every write now fails; the run goes on and still hears its keys.
  run.Pump(3000);
  EXPECT_FALSE(run.Exited());
  run.Type("x");
  EXPECT_EQ(run.WaitExit(), 0);
  EXPECT_TRUE(run.SettingsRestored());
  unlink(screen.c_str());
  ExpectNothingLeft({"vesk.bin"});
}

}  // namespace
