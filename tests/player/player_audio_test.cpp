// What comes out of the speakers, heard through SDL's disk driver: real music, stopped by MusicFree, playing
// again after a reload, unmoved by the file being rewritten, looping or ending as the flags say.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "player_fixture.h"

namespace {

// The test tone mixes to an RMS in the thousands; silence is 0.
constexpr double kAudible = 300.0;

class PlayerAudioTest : public PlayerTest {
 protected:
  // Starts the module at `path` and waits until `seconds` of audio have been written.
  void StartAndListen(const std::string& path, unsigned flags, double seconds) {
    ASSERT_TRUE(player.LoadFile(path, flags));
    ASSERT_EQ(player.music_play(), 1);
    ASSERT_TRUE(WaitForSize(audio_path, AudioBytes(seconds)));
  }

  // Waits for `seconds` more audio and answers its samples.
  std::vector<std::int16_t> ListenFurther(double seconds) {
    std::size_t from = FileSize(audio_path) & ~std::size_t{3};
    EXPECT_TRUE(WaitForSize(audio_path, from + AudioBytes(seconds)));
    return ReadSamples(audio_path, from);
  }
};

TEST_F(PlayerAudioTest, PlaysAudibleMusic) {
  ASSERT_TRUE(InitDiskOutput());
  StartAndListen(module_path, PlayerLibrary::kMagazineFlags, 0.5);
  EXPECT_GT(Rms(ReadSamples(audio_path)), kAudible);
}

TEST_F(PlayerAudioTest, MusicFreeStopsTheOutputAndAReloadPlaysAgain) {
  ASSERT_TRUE(InitDiskOutput());
  StartAndListen(module_path, PlayerLibrary::kMagazineFlags, 0.3);

  player.music_free();
  std::size_t stopped_at = FileSize(audio_path);
  SleepSeconds(0.4);
  EXPECT_EQ(FileSize(audio_path), stopped_at) << "audio still written after MusicFree";

  // The output device is opened anew for the next module, which starts the file over.
  StartAndListen(module_path, PlayerLibrary::kMagazineFlags, 0.3);
  EXPECT_GT(Rms(ListenFurther(0.3)), kAudible);
}

TEST_F(PlayerAudioTest, KeepsPlayingWhenTheFileIsRewritten) {
  ASSERT_TRUE(InitDiskOutput());
  StartAndListen(module_path, PlayerLibrary::kMagazineFlags, 0.2);

  WriteFile(module_path, std::vector<unsigned char>(64, '?'));
  EXPECT_GT(Rms(ListenFurther(0.5)), kAudible) << "after the file was overwritten";
  std::filesystem::remove(module_path);
  EXPECT_GT(Rms(ListenFurther(0.3)), kAudible) << "after the file was removed";

  // The file is what it now is: no module, so the next load fails; a new module there loads and plays.
  player.music_free();
  WriteFile(dir + "/music.mod", std::vector<unsigned char>(64, '?'));
  EXPECT_FALSE(player.LoadFile(module_path));
  WriteFile(module_path, MakeMod({.period = 214}));
  StartAndListen(module_path, PlayerLibrary::kMagazineFlags, 0.3);
  EXPECT_GT(Rms(ListenFurther(0.3)), kAudible);
}

TEST_F(PlayerAudioTest, PlaysAModuleCopiedFromMemory) {
  auto bytes = MakeMod();
  ASSERT_TRUE(InitDiskOutput());
  ASSERT_EQ(player.music_load(1, bytes.data(), 0, static_cast<unsigned>(bytes.size()), 0x306), 1);
  std::fill(bytes.begin(), bytes.end(), 0);
  bytes = {};
  ASSERT_EQ(player.music_play(), 1);
  EXPECT_GT(Rms(ListenFurther(0.4)), kAudible);
}

// A module of a quarter of a second: with the loop bit it sounds for as long as one listens; without it, it
// falls silent after its end, and MusicPlay starts it over.
TEST_F(PlayerAudioTest, LoopFlagDecidesWhatHappensAtTheEnd) {
  const ModShape short_song{.rows = 4, .speed = 3};
  ASSERT_LT(ModSeconds(short_song), 0.3);
  WriteFile(module_path, MakeMod(short_song));
  ASSERT_TRUE(InitDiskOutput());

  StartAndListen(module_path, 0x306, 0.6);
  EXPECT_GT(Rms(ListenFurther(0.4)), kAudible) << "looping module, well past its end";

  StartAndListen(module_path, 0x306 & ~0x4u, 0.6);
  EXPECT_EQ(Rms(ListenFurther(0.3)), 0.0) << "module without the loop bit, past its end";
  EXPECT_EQ(player.music_play(), 1);
  EXPECT_GT(Rms(ListenFurther(0.15)), kAudible) << "played again after its end";
}

// The tone is on the module's first channel, which is panned to the left: three times louder there than on the
// right.
TEST_F(PlayerAudioTest, StereoFlagKeepsTheModulesPanning) {
  ASSERT_TRUE(InitDiskOutput());
  StartAndListen(module_path, 0x306, 0.2);
  auto stereo = ListenFurther(0.3);
  EXPECT_GT(ChannelRms(stereo, 0), 2 * ChannelRms(stereo, 1));

  StartAndListen(module_path, 0x306 & ~0x200u, 0.2);
  auto mixed = ListenFurther(0.3);
  EXPECT_GT(Rms(mixed), kAudible);
  EXPECT_NEAR(ChannelRms(mixed, 0), ChannelRms(mixed, 1), 0.01 * Rms(mixed));
}

TEST_F(PlayerAudioTest, VolumeAppliesWhilePlaying) {
  ASSERT_TRUE(InitDiskOutput());
  StartAndListen(module_path, PlayerLibrary::kMagazineFlags, 0.2);
  double full = Rms(ListenFurther(0.3));
  ASSERT_EQ(player.set_volume(0), 1);
  SleepSeconds(0.1);  // let the blocks already mixed drain
  EXPECT_EQ(Rms(ListenFurther(0.3)), 0.0);
  ASSERT_EQ(player.set_volume(50), 1);
  SleepSeconds(0.1);
  double half = Rms(ListenFurther(0.3));
  EXPECT_GT(half, 0.4 * full);
  EXPECT_LT(half, 0.6 * full);
}

// Loads, plays and frees in quick turns, so that MusicFree and MusicLoad meet the audio thread mid-block.
TEST_F(PlayerAudioTest, SurvivesRapidTrackChanges) {
  ASSERT_TRUE(InitDiskOutput());
  for (int round = 0; round < 40; ++round) {
    player.music_free();
    ASSERT_TRUE(player.LoadFile(module_path)) << "round " << round;
    ASSERT_EQ(player.music_play(), 1) << "round " << round;
    SleepSeconds(0.005 * (round % 5));
  }
  EXPECT_GT(Rms(ListenFurther(0.3)), kAudible);
}

// The magazine's own modules, once they are in resources/.
TEST_F(PlayerAudioTest, PlaysTheMagazinesModules) {
  const std::array<const char*, 5> names = {"music1.xm", "music2.xm", "music3.it", "music4.s3m", "music5.s3m"};
  int found = 0;
  ASSERT_TRUE(InitDiskOutput());
  for (const char* name : names) {
    std::string path = std::string(VESK_RESOURCE_DIR) + "/" + name;
    if (!std::filesystem::exists(path)) continue;
    ++found;
    player.music_free();
    StartAndListen(path, PlayerLibrary::kMagazineFlags, 0.2);
    EXPECT_GT(Rms(ListenFurther(1.0)), 10.0) << name;
  }
  if (found == 0) GTEST_SKIP() << "no modules in " << VESK_RESOURCE_DIR << " yet";
}

}  // namespace
