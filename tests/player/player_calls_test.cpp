// The entry points' answers, in every order of calls, with bad files and odd arguments.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "player_fixture.h"

namespace {

// Each value stands for one library entry point with fixed arguments, so that a sequence of calls
// can be written as plain data. CallOrderTest::Run turns a value into the real call.
enum class Call { kInit, kFree, kLoad, kPlay, kMusicFree, kSetVolume50, kGetVolume };
constexpr int kNoAnswer = -99;  // for the calls that answer nothing

// A step without an expected answer is still carried out, but its result is not compared. That
// suits the two calls that return nothing: the step then shows only that the call comes back.
struct Step {
  Call call;
  int expected = kNoAnswer;
};

// The steps share one library state, so a step's expected answer depends on the ones before it.
// Each order starts with the library uninitialised.
struct CallOrder {
  const char* name;
  std::vector<Step> steps;
};

// The answers follow a few rules. Without a successful init, load, play and set volume answer 0
// and get volume answers -1. Play needs a loaded module, which both kMusicFree and kFree discard.
// A second init is refused and changes nothing, so a volume of 50 survives it, while kFree
// followed by a new init brings the volume back to 100.
const CallOrder kCallOrders[] = {
    {"nothing works before init",
     {{Call::kLoad, 0},
      {Call::kPlay, 0},
      {Call::kMusicFree},
      {Call::kFree},
      {Call::kFree},
      {Call::kSetVolume50, 0},
      {Call::kGetVolume, -1}}},
    {"play without a module",
     {{Call::kInit, 1}, {Call::kPlay, 0}, {Call::kMusicFree}, {Call::kPlay, 0}, {Call::kGetVolume, 100}}},
    {"the magazine's own sequence",
     {{Call::kInit, 1},
      {Call::kMusicFree},
      {Call::kLoad, 1},
      {Call::kPlay, 1},
      {Call::kMusicFree},
      {Call::kLoad, 1},
      {Call::kPlay, 1},
      {Call::kMusicFree},
      {Call::kFree}}},
    {"play twice carries on", {{Call::kInit, 1}, {Call::kLoad, 1}, {Call::kPlay, 1}, {Call::kPlay, 1}}},
    {"free discards the module",
     {{Call::kInit, 1},
      {Call::kLoad, 1},
      {Call::kMusicFree},
      {Call::kPlay, 0},
      {Call::kMusicFree},
      {Call::kMusicFree},
      {Call::kPlay, 0}}},
    {"load replaces a playing module",
     {{Call::kInit, 1}, {Call::kLoad, 1}, {Call::kPlay, 1}, {Call::kLoad, 1}, {Call::kPlay, 1}}},
    {"init twice keeps the first",
     {{Call::kInit, 1},
      {Call::kSetVolume50, 1},
      {Call::kInit, 0},
      {Call::kGetVolume, 50},
      {Call::kLoad, 1},
      {Call::kPlay, 1}}},
    {"free while playing, twice, then init again",
     {{Call::kInit, 1},
      {Call::kLoad, 1},
      {Call::kPlay, 1},
      {Call::kSetVolume50, 1},
      {Call::kFree},
      {Call::kFree},
      {Call::kPlay, 0},
      {Call::kLoad, 0},
      {Call::kGetVolume, -1},
      {Call::kInit, 1},
      {Call::kGetVolume, 100},
      {Call::kPlay, 0},
      {Call::kLoad, 1},
      {Call::kPlay, 1}}},
};

// The parameter is the device number handed to init. The same table runs for both devices, so the
// answers must not depend on whether there is real output.
class CallOrderTest : public PlayerTest, public ::testing::WithParamInterface<int> {
 protected:
  int Run(Call call) const {
    switch (call) {
      case Call::kInit: return player.init(GetParam(), 44100, 0);
      case Call::kFree: player.free(); return kNoAnswer;
      case Call::kLoad: return player.music_load(0, module_path.c_str(), 0, 0, PlayerLibrary::kMagazineFlags);
      case Call::kPlay: return player.music_play();
      case Call::kMusicFree: player.music_free(); return kNoAnswer;
      case Call::kSetVolume50: return player.set_volume(50);
      case Call::kGetVolume: return player.get_volume();
    }
    // No enumerator gets here, as each case returns; a new Call value needs its own case or its
    // steps would go unchecked.
    return kNoAnswer;
  }
};

// Device -1 runs through SDL (its disk driver here); -2 is the library's device without output.
TEST_P(CallOrderTest, AnswersInEveryOrder) {
  for (const CallOrder& order : kCallOrders) {
    for (std::size_t i = 0; i < order.steps.size(); ++i) {
      const Step& step = order.steps[i];
      int answer = Run(step.call);
      if (step.expected != kNoAnswer) {
        EXPECT_EQ(answer, step.expected) << order.name << ", step " << i + 1;
      }
    }
    // Some orders end with the library still initialised or a module playing. Without this reset
    // the next order's first kInit would answer 0 instead of 1.
    player.music_free();
    player.free();
  }
}

// The suffix becomes part of the test name, where a minus sign is not allowed, so the device
// numbers are spelled out as words.
INSTANTIATE_TEST_SUITE_P(Devices, CallOrderTest, ::testing::Values(-1, -2),
                         [](const auto& info) { return info.param == -1 ? "DefaultOutput" : "NoOutput"; });

// With a null path, contents are written to bad.mod and that file is loaded. With a path set,
// contents are ignored and nothing is written.
struct BadLoad {
  const char* name;
  std::vector<unsigned char> contents;  // written to the file first, unless `path` names another file
  const char* path = nullptr;           // relative to the scratch directory, or absolute
  unsigned offset = 0;
  // For a file, 0 means everything from the offset to the end.
  unsigned length = 0;
};

std::vector<unsigned char> Text(const std::string& text) { return {text.begin(), text.end()}; }

// MakeMod yields 2140 bytes, so a size of 600 cuts the module off within its sample headers,
// before the order list and the tag. A larger size would pad with zeros instead.
std::vector<unsigned char> Truncated(std::size_t size) {
  auto bytes = MakeMod();
  bytes.resize(size);
  return bytes;
}

TEST_F(PlayerTest, LoadFailsCleanlyOnWhatIsNotAModule) {
  const std::size_t mod_size = MakeMod().size();
  const BadLoad cases[] = {
      {"missing file", {}, "no-such-file.mod"},
      {"empty file", {}},
      {"text", Text("This is an article, not a module.\r\n\x1a")},
      {"zeros", std::vector<unsigned char>(4096, 0)},
      {"header cut short", Truncated(600)},
      {"directory", {}, "."},
      {"character device", {}, "/dev/zero"},
      {"empty path", {}, ""},
      {"offset past the end", MakeMod(), nullptr, static_cast<unsigned>(mod_size + 1)},
      {"length past the end", MakeMod(), nullptr, 0, static_cast<unsigned>(mod_size + 1)},
      {"offset inside the module", MakeMod(), nullptr, 4},
  };
  // The device without output is enough here, since only the answers of load and play are looked
  // at.
  ASSERT_EQ(player.init(-2, 44100, 0), 1);
  for (const BadLoad& bad : cases) {
    // Loading a good module anew in each round pins a lost module on the case that lost it;
    // otherwise one bad load could make the later play checks fail too.
    ASSERT_EQ(player.music_load(0, module_path.c_str(), 0, 0, PlayerLibrary::kMagazineFlags), 1);
    std::string path = dir + "/bad.mod";
    // Absolute and empty paths reach the library unchanged. Relative ones get the scratch
    // directory in front, so "." names that directory itself.
    if (bad.path == nullptr)
      WriteFile(path, bad.contents);
    else if (bad.path[0] == '/' || bad.path[0] == '\0')
      path = bad.path;
    else
      path = dir + "/" + bad.path;
    EXPECT_EQ(player.music_load(0, path.c_str(), bad.offset, bad.length, PlayerLibrary::kMagazineFlags), 0) << bad.name;
    // The module loaded before stays there, ready to play.
    EXPECT_EQ(player.music_play(), 1) << bad.name;
  }
  EXPECT_EQ(player.music_load(0, nullptr, 0, 0, 0), 0) << "null path";
}

TEST_F(PlayerTest, LoadsAModuleInsideALargerFileOrMemoryBlock) {
  const auto mod = MakeMod();
  // The module lies between 100 bytes of one filler and 50 of another, 2290 bytes in all. Neither
  // filler resembles a module header, so a load that ignores the offset fails.
  std::vector<unsigned char> wrapped(100 + mod.size() + 50, 'y');
  std::fill_n(wrapped.begin(), 100, 'x');
  std::copy(mod.begin(), mod.end(), wrapped.begin() + 100);
  const std::string path = dir + "/wrapped.bin";
  WriteFile(path, wrapped);
  const auto size = static_cast<unsigned>(mod.size());

  ASSERT_EQ(player.init(-2, 0, 0), 1);
  EXPECT_EQ(player.music_load(0, path.c_str(), 100, size, 0x306), 1) << "file, offset and length";
  // The 50 filler bytes after the module are part of this load, so trailing data must not make it
  // fail.
  EXPECT_EQ(player.music_load(0, path.c_str(), 100, 0, 0x306), 1) << "file, offset to the end";
  EXPECT_EQ(player.music_load(1, wrapped.data(), 100, size, 0x306), 1) << "memory, offset and length";
  EXPECT_EQ(player.music_load(1, mod.data(), 0, size, 0x306), 1) << "memory";
  // A file's size can be looked up, but a bare pointer has no end to find, so a zero length is
  // refused for memory.
  EXPECT_EQ(player.music_load(1, mod.data(), 0, 0, 0x306), 0) << "memory without a length";
  EXPECT_EQ(player.music_load(1, nullptr, 0, size, 0x306), 0) << "null memory";
  EXPECT_EQ(player.music_load(1, wrapped.data(), 0, size, 0x306), 0) << "memory, wrong offset";
}

TEST_F(PlayerTest, RefusesUnknownDevicesAndRates) {
  struct InitCase {
    int device;
    unsigned rate;
    int expected;
  };
  // Rates from 8000 to 192000 are accepted, as is 0, and the values just outside both ends are
  // tried. Device numbers from 1 on count SDL's outputs, -1 is the default and -2 has no output; 0
  // and -3 are refused.
  const InitCase cases[] = {
      {-2, 44100, 1},  {-2, 0, 1},    {-2, 8000, 1},  {-2, 192000, 1}, {-2, 7999, 0},
      {-2, 192001, 0}, {0, 44100, 0}, {-3, 44100, 0}, {-1, 48000, 1},  {1, 44100, 1},  // the disk driver's one device
      {2, 44100, 0},  // past the end of SDL's device list
  };
  for (const InitCase& c : cases) {
    EXPECT_EQ(player.init(c.device, c.rate, 0), c.expected) << "device " << c.device << ", rate " << c.rate;
    // A successful init left in place would make the next case answer 0 whatever its arguments.
    player.free();
  }
}

TEST_F(PlayerTest, VolumeRange) {
  ASSERT_EQ(player.init(-2, 44100, 0), 1);
  EXPECT_EQ(player.get_volume(), 100);
  // The loop ends on 100, the value the last check expects to find untouched after the two refused
  // calls.
  for (unsigned volume : {0u, 1u, 99u, 100u}) {
    EXPECT_EQ(player.set_volume(volume), 1) << volume;
    EXPECT_EQ(player.get_volume(), static_cast<int>(volume));
  }
  EXPECT_EQ(player.set_volume(101), 0);
  // The largest unsigned value would be -1 if taken as signed, and so would slip past a check that
  // only compared it with 100.
  EXPECT_EQ(player.set_volume(~0u), 0);
  EXPECT_EQ(player.get_volume(), 100);
}

// Without a sound card the magazine tries the default output, then the device without output, then frees.
TEST_F(PlayerTest, NoSoundCardThenNoOutputDevice) {
  // Overrides the disk driver that SetUp chose. No device has been opened yet, so the change takes
  // effect at the next init.
  UseNoAudioDriver();
  EXPECT_EQ(player.init(-1, 44100, 0), 0);
  // An answer of -1 shows that the failed init left the library uninitialised, which the next init
  // relies on.
  EXPECT_EQ(player.get_volume(), -1);
  EXPECT_EQ(player.init(-2, 44100, 0), 1);
  player.music_free();
  player.free();
  // A failed init leaves nothing behind that spoils a later one.
  UseDiskAudio(audio_path);
  EXPECT_EQ(player.init(-1, 44100, 0), 1);
  // Loading and playing show that the recovered device can be used, beyond init answering 1.
  EXPECT_TRUE(player.LoadFile(module_path));
  EXPECT_EQ(player.music_play(), 1);
}

}  // namespace
