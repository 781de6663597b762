// Loads every committed module with libopenmpt, the library behind the
// player, and checks what the tracks menu promises (format, title, size,
// length) and that the music itself is sound: no load warnings, no silence,
// no clipping, a song with real structure.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "module_table.h"

namespace {

std::vector<char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RecordMessage(const char* message, void* user) {
  static_cast<std::vector<std::string>*>(user)->push_back(message ? message : "");
}

struct ModuleCloser {
  void operator()(openmpt_module* module) const { openmpt_module_destroy(module); }
};
using ModulePtr = std::unique_ptr<openmpt_module, ModuleCloser>;

std::string Metadata(openmpt_module* module, const char* key) {
  const char* value = openmpt_module_get_metadata(module, key);
  std::string text = value ? value : "";
  openmpt_free_string(value);
  return text;
}

struct Loaded {
  std::vector<char> bytes;
  std::vector<std::string> log;
  ModulePtr module;
};

Loaded Load(const std::vector<char>& bytes) {
  Loaded loaded;
  loaded.bytes = bytes;
  int error = 0;
  loaded.module.reset(openmpt_module_create_from_memory2(
      loaded.bytes.data(), loaded.bytes.size(), RecordMessage, &loaded.log, nullptr, nullptr, &error,
      nullptr, nullptr));
  return loaded;
}

Loaded LoadCommitted(const ExpectedModule& expected) {
  return Load(ReadFile(std::string(VESK_RESOURCES_DIR) + "/" + expected.file));
}

struct Levels {
  double peak = 0;
  double rms = 0;
  double quietestWindowPeak = 1e9;  // loudest frame of the quietest 5 s window
  double seconds = 0;
};

// Renders the whole song once at 44.1 kHz stereo float.
Levels Render(openmpt_module* module) {
  constexpr int kRate = 44100;
  constexpr size_t kWindow = 5 * kRate;
  openmpt_module_set_repeat_count(module, 0);
  std::vector<float> buffer(2 * 4096);
  Levels levels;
  double sumSquares = 0;
  size_t frames = 0, windowFill = 0;
  double windowPeak = 0;
  for (;;) {
    size_t got = openmpt_module_read_interleaved_float_stereo(module, kRate, 4096, buffer.data());
    if (got == 0) break;
    for (size_t i = 0; i < got * 2; ++i) {
      double x = std::fabs(buffer[i]);
      levels.peak = std::max(levels.peak, x);
      windowPeak = std::max(windowPeak, x);
      sumSquares += x * x;
    }
    frames += got;
    windowFill += got;
    if (windowFill >= kWindow) {
      levels.quietestWindowPeak = std::min(levels.quietestWindowPeak, windowPeak);
      windowFill = 0;
      windowPeak = 0;
    }
  }
  if (frames) levels.rms = std::sqrt(sumSquares / double(frames * 2));
  levels.seconds = double(frames) / kRate;
  return levels;
}

class CommittedModule : public ::testing::TestWithParam<ExpectedModule> {};

TEST_P(CommittedModule, LoadsWithoutWarnings) {
  Loaded loaded = LoadCommitted(GetParam());
  ASSERT_FALSE(loaded.bytes.empty()) << "missing " << GetParam().file;
  ASSERT_NE(loaded.module, nullptr);
  for (const std::string& message : loaded.log) ADD_FAILURE() << "libopenmpt: " << message;
  EXPECT_EQ(Metadata(loaded.module.get(), "warnings"), "");
}

TEST_P(CommittedModule, FormatTitleSizeAndLengthMatchTheTracksMenu) {
  const ExpectedModule& expected = GetParam();
  Loaded loaded = LoadCommitted(expected);
  ASSERT_NE(loaded.module, nullptr);
  EXPECT_EQ(Metadata(loaded.module.get(), "type"), expected.type);
  EXPECT_EQ(Metadata(loaded.module.get(), "title"), expected.title);
  EXPECT_NEAR(double(loaded.bytes.size()), double(expected.bytes), expected.bytes * 0.03);
  EXPECT_NEAR(openmpt_module_get_duration_seconds(loaded.module.get()), expected.seconds, 3.0);
}

TEST_P(CommittedModule, OrderListUsesAtLeastThreeDifferentPatterns) {
  Loaded loaded = LoadCommitted(GetParam());
  ASSERT_NE(loaded.module, nullptr);
  std::set<int> patterns;
  int orders = openmpt_module_get_num_orders(loaded.module.get());
  for (int i = 0; i < orders; ++i) patterns.insert(openmpt_module_get_order_pattern(loaded.module.get(), i));
  EXPECT_GE(patterns.size(), 3u);
}

TEST_P(CommittedModule, RendersAudibleWithoutClipping) {
  Loaded loaded = LoadCommitted(GetParam());
  ASSERT_NE(loaded.module, nullptr);
  Levels levels = Render(loaded.module.get());
  EXPECT_NEAR(levels.seconds, GetParam().seconds, 3.0);
  EXPECT_LT(levels.peak, 1.0) << "the mix clips";
  EXPECT_GT(levels.peak, 0.25) << "the mix is far too quiet";
  EXPECT_GT(levels.rms, 0.05) << "the song is nearly silent";
  EXPECT_GT(levels.quietestWindowPeak, 0.01) << "five seconds of silence";
}

// The checks above must be able to fail: a damaged header and a silent
// module are both caught.
TEST(ModuleChecks, TruncatedModuleDoesNotLoad) {
  std::vector<char> bytes = ReadFile(std::string(VESK_RESOURCES_DIR) + "/" + kModules[0].file);
  ASSERT_GT(bytes.size(), 400u);
  bytes.resize(60);
  Loaded loaded = Load(bytes);
  EXPECT_EQ(loaded.module, nullptr);
}

TEST(ModuleChecks, ZeroedSamplesRenderSilent) {
  std::vector<char> bytes = ReadFile(std::string(VESK_RESOURCES_DIR) + "/" + kModules[3].file);
  ASSERT_GT(bytes.size(), 1000u);
  // S3M sample headers: the data pointer and length locate each sample;
  // rewrite every sample as its unsigned zero level.
  auto u16 = [&](size_t at) {
    return size_t(static_cast<unsigned char>(bytes[at])) | size_t(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  size_t orders = u16(32), instruments = u16(34);
  for (size_t i = 0; i < instruments; ++i) {
    size_t header = u16(96 + orders + i * 2) * 16;
    size_t data = (size_t(static_cast<unsigned char>(bytes[header + 13])) << 16 | u16(header + 14)) * 16;
    size_t length = u16(header + 16) | u16(header + 18) << 16;
    bool sixteen = bytes[header + 31] & 4;
    for (size_t b = 0; b < length * (sixteen ? 2 : 1) && data + b < bytes.size(); ++b)
      bytes[data + b] = sixteen ? ((b % 2) ? char(0x80) : 0) : char(0x80);
  }
  Loaded loaded = Load(bytes);
  ASSERT_NE(loaded.module, nullptr);
  Levels levels = Render(loaded.module.get());
  EXPECT_LT(levels.peak, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Tracks, CommittedModule, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<ExpectedModule>& info) {
                           std::string name = info.param.file;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

}  // namespace
