// One-shot sounds (kicks, snares, hits) play to their last frame and stop:
// a sample that ends well above zero stops with a step, heard as a click
// or a gated sound. Every one-shot in the songs must end near silence.
// Looped tones start every note: if their first cycles sit off centre, each
// note starts with a step as well, a thump, even when the whole sample
// averages zero. Every cycle of a tone's attack must be centred.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "compose_run.h"
#include "module_table.h"
#include "song_reader.h"
#include "synth.h"
#include "test_names.h"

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
    return ::testing::AssertionFailure() << "the last " << tail << " frames reach " << loudest << " of peak " << peak
                                         << " (" << 20 * std::log10(double(loudest) / peak) << " dB)";
  return ::testing::AssertionSuccess();
}

// The mean of each cycle over the attack, as a share of the sample's peak:
// the cycles from 5 ms (a note's fade-in, shorter than that, weights the
// halves of its first cycles unevenly without any offset) to 40 ms, at most
// 20 cycles and at least three.
constexpr double kMaxCycleMean = 0.03;

::testing::AssertionResult AttackIsCentred(Sample sample, double cycleFrames) {
  if (sample.frames.empty() || cycleFrames < 2) return ::testing::AssertionFailure() << "no cycles";
  // A short loop (a chip cycle) is heard repeated: measure it so.
  if (sample.loop && sample.loopEnd > sample.loopStart && sample.loopEnd <= sample.frames.size()) {
    sample.frames.resize(sample.loopEnd);
    for (size_t i = sample.loopStart; sample.frames.size() < size_t(0.05 * sample.rate); ++i)
      sample.frames.push_back(sample.frames[i]);
  }
  int peak = 0;
  for (int16_t x : sample.frames) peak = std::max(peak, std::abs(int(x)));
  if (peak == 0) return ::testing::AssertionFailure() << "silent";
  const double start = std::ceil(0.005 * sample.rate / cycleFrames) * cycleFrames;
  const double end = start + std::clamp(0.040 * sample.rate - start, 3 * cycleFrames, 20 * cycleFrames);
  int checked = 0;
  for (double from = start; from + cycleFrames <= end; from += cycleFrames) {
    size_t first = size_t(std::lround(from)), last = size_t(std::lround(from + cycleFrames));
    if (last > sample.frames.size()) break;
    double sum = 0;
    for (size_t i = first; i < last; ++i) sum += sample.frames[i];
    double mean = sum / double(last - first) / peak;
    ++checked;
    if (std::fabs(mean) > kMaxCycleMean)
      return ::testing::AssertionFailure()
             << "the cycle at frames " << first << ".." << last << " averages " << mean << " of the peak";
  }
  if (checked == 0) return ::testing::AssertionFailure() << "the sample is shorter than its attack";
  return ::testing::AssertionSuccess();
}

// Frames per cycle of the note the sample is tuned to.
double CycleFrames(const Sample& sample, const std::map<std::string, std::string>& recipe) {
  auto freq = recipe.find("freq");
  double hz = freq == recipe.end() ? 261.6255653005986 : std::stod(freq->second);
  // A sub-octave makes the wave repeat every second cycle.
  auto sub = recipe.find("sub");
  if (sub != recipe.end() && std::stod(sub->second) > 0) hz /= 2;
  return sample.rate / hz;
}

class SongSamples : public ::testing::TestWithParam<ExpectedModule> {
 protected:
  // The song source of the module under test, read whole.
  void ReadSongSource(vesk::music::Song& song) {
    std::vector<char> text = ReadFile(std::string(VESK_SONGS_DIR) + "/" + GetParam().song);
    ASSERT_FALSE(text.empty());
    song = vesk::music::ReadSong(std::string(text.data(), text.size()));
  }
};

TEST_P(SongSamples, LoopedTonesStartCentred) {
  vesk::music::Song song;
  ASSERT_NO_FATAL_FAILURE(ReadSongSource(song));
  int tones = 0;
  for (const vesk::music::Instrument& instrument : song.instruments) {
    auto noise = instrument.recipe.find("noise");
    auto wave = instrument.recipe.find("wave");
    bool noiseOnly = wave != instrument.recipe.end() && wave->second == "none";
    if (noiseOnly || (noise != instrument.recipe.end() && std::stod(noise->second) > 0)) continue;
    Sample sample = vesk::music::Synthesize(instrument.key, instrument.recipe);
    if (!sample.loop) continue;
    ++tones;
    EXPECT_TRUE(AttackIsCentred(sample, CycleFrames(sample, instrument.recipe))) << instrument.key;
  }
  EXPECT_GT(tones, 0);
}

TEST_P(SongSamples, OneShotsEndNearZero) {
  vesk::music::Song song;
  ASSERT_NO_FATAL_FAILURE(ReadSongSource(song));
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

// A ping-pong loop plays its frames forward, then back: the player turns on
// the loop's first frame and half a frame past its last. A turn on an edge
// of the wave folds the edge back on itself, a click at every turn; on a
// flat part the wave reads the same both ways. The frames a few either side
// of each turn must lie within 5% of the peak of the frame it turns on.
constexpr double kTurnSpread = 0.05;
constexpr size_t kTurnFrames = 3;

::testing::AssertionResult TurnsWhereTheWaveIsFlat(const Sample& sample) {
  if (!sample.loop || !sample.pingPong || sample.loopEnd > sample.frames.size() ||
      sample.loopEnd < sample.loopStart + 2 * kTurnFrames || sample.loopStart < kTurnFrames)
    return ::testing::AssertionFailure() << "no ping-pong loop to check";
  int peak = 0;
  for (int16_t x : sample.frames) peak = std::max(peak, std::abs(int(x)));
  auto spread = [&](size_t first, size_t last, size_t turn) {
    int most = 0;
    for (size_t i = first; i <= last; ++i) most = std::max(most, std::abs(sample.frames[i] - sample.frames[turn]));
    return double(most) / peak;
  };
  double atStart = spread(sample.loopStart - kTurnFrames, sample.loopStart + kTurnFrames, sample.loopStart);
  double atEnd = spread(sample.loopEnd - 1 - kTurnFrames, sample.loopEnd - 1, sample.loopEnd - 1);
  if (atStart > kTurnSpread || atEnd > kTurnSpread)
    return ::testing::AssertionFailure() << "the wave moves by " << atStart << " of its peak at the turn on frame "
                                         << sample.loopStart << " and by " << atEnd << " at the turn after frame "
                                         << sample.loopEnd - 1;
  return ::testing::AssertionSuccess();
}

TEST(PingPongLoop, TheSongsTurnTheirTonesWhereTheWaveIsFlat) {
  int checked = 0;
  for (const ExpectedModule& module : kModules) {
    std::vector<char> text = ReadFile(std::string(VESK_SONGS_DIR) + "/" + module.song);
    ASSERT_FALSE(text.empty()) << module.song;
    vesk::music::Song song = vesk::music::ReadSong(std::string(text.data(), text.size()));
    for (const vesk::music::Instrument& instrument : song.instruments) {
      Sample sample = vesk::music::Synthesize(instrument.key, instrument.recipe);
      if (!sample.pingPong) continue;
      ++checked;
      EXPECT_TRUE(TurnsWhereTheWaveIsFlat(sample)) << module.song << ": " << instrument.key;
    }
  }
  EXPECT_GT(checked, 0);
}

// A 25% pulse, 84 frames a cycle, high for its first 21: turning in the
// middle of the low part passes, turning on the rising edge is caught.
TEST(PingPongLoop, ATurnOnAnEdgeIsCaught) {
  Sample sample;
  sample.rate = 22050;
  for (int n = 0; n < 84 * 40; ++n) sample.frames.push_back(int16_t((n % 84) < 21 ? 24000 : -8000));
  sample.loop = sample.pingPong = true;
  sample.loopStart = 84 * 10 + 52;
  sample.loopEnd = 84 * 30 + 53;
  EXPECT_TRUE(TurnsWhereTheWaveIsFlat(sample));
  sample.loopStart = 84 * 10;
  EXPECT_FALSE(TurnsWhereTheWaveIsFlat(sample));
  sample.loopStart = 84 * 10 + 52;
  sample.loopEnd = 84 * 30 + 1;
  EXPECT_FALSE(TurnsWhereTheWaveIsFlat(sample));
}

// A kick-like sound: a long-decaying body, with the fade left to the
// synthesizer or turned off, and an offset the DC blocker has to remove.
std::map<std::string, std::string> Kick(const char* release) {
  std::map<std::string, std::string> recipe = {{"freq", "52"},     {"pitch", "30"},   {"decay", "0.3"},
                                               {"length", "0.25"}, {"rate", "11025"}, {"drive", "1.6"}};
  if (release) recipe["release"] = release;
  return recipe;
}

// A filtered, looped 25% pulse lead, as the chip songs use it.
std::map<std::string, std::string> PulseLead() {
  return {{"wave", "pulse"}, {"duty", "0.25"},     {"lowpass", "6000"}, {"length", "0.3"},
          {"rate", "22050"}, {"loopstart", "0.1"}, {"xfade", "0.02"},   {"bits", "16"}};
}

TEST(ToneAttack, ARenderedPulseStartsCentred) {
  Sample sample = vesk::music::Synthesize("pulse", PulseLead());
  ASSERT_TRUE(sample.loop);
  EXPECT_TRUE(AttackIsCentred(sample, sample.rate / 261.6255653005986));
}

// The fault a DC blocker leaves behind: a pulse that averages zero over the
// whole sample, but whose first cycles sit low while the blocker settles.
TEST(ToneAttack, AnAttackSettlingOffCentreIsCaught) {
  Sample sample;
  sample.rate = 22050;
  const int cycle = 84;
  for (int n = 0; n < 22050; ++n) {
    double pulse = (n % cycle) < cycle / 4 ? 1.5 : -0.5;  // 25% pulse, centred
    double settling = -0.6 * std::exp(-n / (0.012 * 22050));
    sample.frames.push_back(int16_t(std::lround(16000 * (pulse + settling))));
  }
  EXPECT_FALSE(AttackIsCentred(sample, cycle));
  Sample centred;  // the same pulse without the settling

  centred.rate = 22050;
  for (int n = 0; n < 22050; ++n) centred.frames.push_back(int16_t((n % cycle) < cycle / 4 ? 24000 : -8000));
  EXPECT_TRUE(AttackIsCentred(centred, cycle));
}

TEST(OneShotTail, TheDefaultFadeEndsNearZero) {
  EXPECT_TRUE(EndsNearZero(vesk::music::Synthesize("kick", Kick(nullptr))));
}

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
