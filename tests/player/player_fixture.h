// What every player test starts from: the library opened through dlopen, a scratch directory with a small
// looping module in it, and the library left uninitialised again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "disk_audio.h"
#include "mod_fixture.h"
#include "player_library.h"

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(player.complete()) << player.error;
    char pattern[] = "/tmp/vesk-player-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    module_path = dir + "/music.mod";
    audio_path = dir + "/audio.raw";
    WriteFile(module_path, MakeMod());
    UseDiskAudio(audio_path);
  }

  void TearDown() override {
    if (player.complete()) {
      player.music_free();
      player.free();
    }
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }

  // Initialises SDL's default output, which the disk driver stands in for.
  bool InitDiskOutput() const { return player.init(-1, 44100, 0) != 0; }

  const PlayerLibrary& player = OpenPlayerLibrary();
  std::string dir;
  std::string module_path;
  std::string audio_path;
};
