// One-shot sounds (kicks, snares, hits) play to their last frame and stop:
// a sample that ends well above zero stops with a step, heard as a click
// or a gated sound. Every one-shot in the songs must end near silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "compose_run.h"
#include "module_table.h"
#include "test_names.h"
#include "song_reader.h"
#include "synth.h"

namespace {

using vesk::music::Sample;

// 30 dB under the sample's peak, over its last 2% (at least 8 frames).
constexpr double kTailBelowPeak = 0.0316;

::testing::AssertionResult EndsNearZero(const Sample& sample) {
  if (sample.frames.empty()) return ::testing::AssertionFailure() << "no frames";
  int peak = 0;
  for (int16_t x : sample.frames) peak = std::max(peak, std::abs(int(x)));
  size_t tail = std::max<size_t>(8, sample.frames.size() / 50);
  tail = std::min(tail, sample.frames.size());
  int loudest = 0;
  for (size_t i = sample.frames.size() - tail; i < sample.frames.size(); ++i)
    loudest = std::max(loudest, std::abs(int(sample.frames[i])));
  if (loudest > peak * kTailBelowPeak)
    return ::testing::AssertionFailure() << "the last " << tail << " frames reach " << loudest << " of peak "
                                         << peak << " (" << 20 * std::log10(double(loudest) / peak) << " dB)";
  return ::testing::AssertionSuccess();
}

class SongSamples : public ::testing::TestWithParam<ExpectedModule> {};

TEST_P(SongSamples, OneShotsEndNearZero) {
  std::vector<char> text = ReadFile(std::string(VESK_SONGS_DIR) + "/" + GetParam().song);
  ASSERT_FALSE(text.empty());
  vesk::music::Song song = vesk::music::ReadSong(std::string(text.data(), text.size()));
  int oneShots = 0;
  for (const vesk::music::Instrument& instrument : song.instruments) {
    Sample sample = vesk::music::Synthesize(instrument.key, instrument.recipe);
    if (sample.loop) continue;
    ++oneShots;
    EXPECT_TRUE(EndsNearZero(sample)) << instrument.key;
  }
  EXPECT_GT(oneShots, 0);
}

INSTANTIATE_TEST_SUITE_P(Tracks, SongSamples, ::testing::ValuesIn(kModules), TrackName);

// A kick-like sound: a long-decaying body, with the fade left to the
// synthesizer or turned off, and an offset the DC blocker has to remove.
std::map<std::string, std::string> Kick(const char* release) {
  std::map<std::string, std::string> recipe = {
      {"freq", "52"}, {"pitch", "30"}, {"decay", "0.3"}, {"length", "0.25"}, {"rate", "11025"},
      {"drive", "1.6"}};
  if (release) recipe["release"] = release;
  return recipe;
}

TEST(OneShotTail, TheDefaultFadeEndsNearZero) { EXPECT_TRUE(EndsNearZero(vesk::music::Synthesize("kick", Kick(nullptr)))); }

TEST(OneShotTail, ASoundCutWithoutFadeIsCaught) {
  EXPECT_FALSE(EndsNearZero(vesk::music::Synthesize("kick", Kick("0"))));
}

TEST(OneShotTail, AShortFadeFromAHighLevelIsCaught) {
  Sample sample;
  for (int n = 0; n < 2000; ++n) sample.frames.push_back(int16_t(100 * std::exp(-n / 2000.0) * std::sin(n * 0.3)));
  for (int n = 0; n < 10; ++n) sample.frames.push_back(int16_t(30 - 3 * n));
  EXPECT_FALSE(EndsNearZero(sample));
}

}  // namespace
