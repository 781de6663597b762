// The player prints nothing and leaves the program's signal handling alone, whatever the audio back end does.
#include <signal.h>

#include <cstdlib>
#include <string>

#include "captured_output.h"
#include "player_fixture.h"

namespace {

// Plays modules on several audio back ends and with unusable files while the output is captured,
// expecting silence, and then checks that signal handlers installed beforehand outlive a full
// play. Session is the path for the back end rounds: if init returns 0 it initialises device -2,
// frees everything and leaves without loading; otherwise it plays a module, frees it and goes on
// to a missing file.
void Session(const PlayerLibrary& player, const std::string& module_path, int device) {
  if (player.init(device, 44100, 0) == 0) {
    player.init(-2, 44100, 0);
    player.music_free();
    player.free();
    return;
  }
  player.LoadFile(module_path);
  player.music_play();
  SleepSeconds(0.2);
  player.music_free();
  player.LoadFile("/nonexistent/music.mod");
  player.music_play();
  player.free();
}

struct Backend {
  const char* name;
  const char* driver;  // SDL_AUDIODRIVER, or null for SDL's own choice
};

TEST_F(PlayerTest, PrintsNothingWithAnyAudioBackend) {
  const Backend backends[] = {
      {"disk driver, which logs a warning at critical level", "disk"},
      {"ALSA, which prints its lines when there is no card", "alsa"},
      {"SDL's own choice", nullptr},
      {"a driver that does not exist", "no-such-audio-driver"},
  };
  for (const Backend& backend : backends) {
    if (backend.driver != nullptr)
      setenv("SDL_AUDIODRIVER", backend.driver, 1);
    else
      unsetenv("SDL_AUDIODRIVER");
    // The capture opens after the environment is set and is finished within the round, so printed
    // text is charged to the right back end.
    CapturedOutput output(dir);
    Session(player, module_path, -1);
    EXPECT_EQ(output.Finish(), "") << backend.name;
  }
}

TEST_F(PlayerTest, PrintsNothingOnBadModules) {
  WriteFile(dir + "/garbage.mod", std::vector<unsigned char>(3000, 0x5a));
  auto truncated = MakeMod();
  truncated.resize(1100);
  WriteFile(dir + "/truncated.mod", truncated);
  CapturedOutput output(dir);
  player.init(-2, 44100, 0);
  // Nothing creates missing.mod; return values are ignored since only the output counts.
  for (const char* name : {"garbage.mod", "truncated.mod", "missing.mod"}) {
    player.LoadFile(dir + "/" + name);
    player.music_play();
    player.music_free();
  }
  player.free();
  EXPECT_EQ(output.Finish(), "");
}

void CountSignal(int) {}

TEST_F(PlayerTest, LeavesSignalHandlersAlone) {
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  // Installed before init, so a handler replaced during init, play or free shows up below.
  for (int sig : signals) signal(sig, CountSignal);
  ASSERT_TRUE(InitDiskOutput());
  ASSERT_TRUE(player.LoadFile(module_path));
  ASSERT_EQ(player.music_play(), 1);
  SleepSeconds(0.1);
  player.music_free();
  player.free();
  for (int sig : signals) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    EXPECT_EQ(now.sa_handler, CountSignal) << "signal " << sig;
    // Restores the default so that later tests in this process do not inherit CountSignal.
    signal(sig, SIG_DFL);
  }
}

}  // namespace
