// Loads every committed module with libopenmpt, the library behind the
// player, and checks what the tracks menu promises (format, title, size,
// length) and that the music itself is sound: no load warnings, no silence,
// no clipping, a centred mix, an order list that moves on, and sections
// whose levels move. Each rule is also shown failing on a small fixture.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstddef>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compose_run.h"
#include "module_render.h"
#include "module_table.h"
#include "test_names.h"

namespace {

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
  loaded.module.reset(openmpt_module_create_from_memory2(loaded.bytes.data(), loaded.bytes.size(), RecordMessage,
                                                         &loaded.log, nullptr, nullptr, &error, nullptr, nullptr));
  return loaded;
}

Loaded LoadCommitted(const ExpectedModule& expected) {
  return Load(ReadFile(std::string(VESK_RESOURCES_DIR) + "/" + expected.file));
}

// The rules every module keeps. A mix whose average sits off zero thumps
// at every note; a pattern played twice in a row is material stretched;
// a song that stays within 3 dB for over a minute has no arrangement.
constexpr double kMaxDc = 0.005;
constexpr double kSectionBandDb = 3.0;
constexpr double kMaxFlatSeconds = 60.0;

::testing::AssertionResult MixIsCentred(const Rendering& rendering) {
  for (double dc : rendering.dc)
    if (std::fabs(dc) >= kMaxDc)
      return ::testing::AssertionFailure() << "DC offset " << rendering.dc[0] << " / " << rendering.dc[1];
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult NoPatternTwiceInARow(openmpt_module* module) {
  int orders = openmpt_module_get_num_orders(module);
  for (int i = 1; i < orders; ++i) {
    int pattern = openmpt_module_get_order_pattern(module, i);
    if (pattern == openmpt_module_get_order_pattern(module, i - 1))
      return ::testing::AssertionFailure() << "pattern " << pattern << " at orders " << i - 1 << " and " << i;
  }
  return ::testing::AssertionSuccess();
}

// The player loops a song forever; a tempo changed near the end would carry
// into every later pass unless the first row sets speed and tempo again to
// the values the song starts with.
::testing::AssertionResult FirstRowSetsSpeedAndTempo(openmpt_module* module) {
  const std::string type = Metadata(module, "type");
  const int pattern = openmpt_module_get_order_pattern(module, 0);
  const int speed = openmpt_module_get_current_speed(module);
  const int tempo = openmpt_module_get_current_tempo(module);
  bool speedSet = false, tempoSet = false;
  for (int ch = 0; ch < openmpt_module_get_num_channels(module); ++ch) {
    const char* text =
        openmpt_module_format_pattern_row_channel_command(module, pattern, 0, ch, OPENMPT_MODULE_COMMAND_EFFECT);
    const char letter = text && *text ? *text : '.';
    openmpt_free_string(text);
    const int param =
        openmpt_module_get_pattern_row_channel_command(module, pattern, 0, ch, OPENMPT_MODULE_COMMAND_PARAMETER);
    if (type == "xm" && letter == 'F') {
      if (param < 0x20)
        speedSet = speedSet || param == speed;
      else
        tempoSet = tempoSet || param == tempo;
    } else if (type != "xm" && letter == 'A') {
      speedSet = speedSet || param == speed;
    } else if (type != "xm" && letter == 'T') {
      tempoSet = tempoSet || param == tempo;
    }
  }
  if (!speedSet || !tempoSet)
    return ::testing::AssertionFailure() << "the first row of pattern " << pattern << " sets"
                                         << (speedSet ? "" : " no speed " + std::to_string(speed))
                                         << (tempoSet ? "" : " no tempo " + std::to_string(tempo));
  return ::testing::AssertionSuccess();
}

// A note held with no note-off goes on sounding through patterns that have
// nothing for its channel: a lead that hangs under the next section, or on
// a loop under the intro. Played through once, a channel with no note in a
// whole pattern must be silent by the pattern's last row.
constexpr float kHungVu = 0.02f;

::testing::AssertionResult NoChannelSoundsThroughAnEmptyPattern(openmpt_module* module) {
  openmpt_module_set_repeat_count(module, 0);
  openmpt_module_set_position_seconds(module, 0.0);
  const int channels = openmpt_module_get_num_channels(module);
  std::vector<float> left(480), right(480);
  std::ostringstream hung;
  int lastOrder = -1;
  std::set<int> reported;  // order * channels + channel
  while (openmpt_module_read_float_stereo(module, 48000, left.size(), left.data(), right.data()) > 0) {
    const int order = openmpt_module_get_current_order(module);
    const int pattern = openmpt_module_get_current_pattern(module);
    const int row = openmpt_module_get_current_row(module);
    if (order < lastOrder) break;  // looped
    lastOrder = order;
    if (row != openmpt_module_get_pattern_num_rows(module, pattern) - 1) continue;
    for (int ch = 0; ch < channels; ++ch) {
      if (openmpt_module_get_current_channel_vu_mono(module, ch) < kHungVu) continue;
      bool noted = false;
      for (int r = 0; r < openmpt_module_get_pattern_num_rows(module, pattern) && !noted; ++r) {
        int note = openmpt_module_get_pattern_row_channel_command(module, pattern, r, ch, OPENMPT_MODULE_COMMAND_NOTE);
        noted = note >= 1 && note <= 120;
      }
      if (!noted && reported.insert(order * channels + ch).second)
        hung << "\n  channel " << ch + 1 << " still sounds at the end of order " << order << " (pattern " << pattern
             << "), which has no note for it";
    }
  }
  if (!reported.empty()) return ::testing::AssertionFailure() << "hung notes:" << hung.str();
  return ::testing::AssertionSuccess();
}

// S3M vibrato swings the period, not the pitch: the same depth that
// wavers a low note by a fraction of a semitone turns a high note into a
// siren. Walking the order list once, every vibrato is measured against
// the note it plays on, as the format computes it: the rate played is
// 14317056 / period, and a depth of y moves the period by up to 8y (H, and
// K with the depth H or U left) or 2y (U, the fine vibrato).
constexpr double kMaxVibratoSemitones = 0.75;

uint32_t ReadU32(const std::vector<char>& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + size_t(i)]);
  return value;
}

// The C-5 rate of each S3M instrument, 1-based; 0 where the header is cut.
std::vector<double> S3mSampleRates(const std::vector<char>& bytes) {
  std::vector<double> rates(1, 0.0);
  if (bytes.size() < 96) return rates;
  auto u16 = [&](size_t at) {
    return size_t(static_cast<unsigned char>(bytes[at])) | size_t(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  size_t orders = u16(32), instruments = u16(34);
  for (size_t i = 0; i < instruments; ++i) {
    size_t pointer = 96 + orders + i * 2;
    size_t header = pointer + 2 <= bytes.size() ? u16(pointer) * 16 : bytes.size();
    rates.push_back(header + 36 <= bytes.size() ? double(ReadU32(bytes, header + 32)) : 0.0);
  }
  return rates;
}

::testing::AssertionResult S3mVibratoStaysNearTheNote(openmpt_module* module, const std::vector<char>& bytes) {
  const std::vector<double> rates = S3mSampleRates(bytes);
  const int channels = openmpt_module_get_num_channels(module);
  struct Voice {
    int note = 0, instrument = 0, depth = 0;
    bool fine = false;
  };
  std::vector<Voice> voices(static_cast<size_t>(channels));
  double worst = 0;
  std::string where;
  for (int order = 0; order < openmpt_module_get_num_orders(module); ++order) {
    const int pattern = openmpt_module_get_order_pattern(module, order);
    if (pattern < 0 || pattern >= openmpt_module_get_num_patterns(module)) continue;
    for (int row = 0; row < openmpt_module_get_pattern_num_rows(module, pattern); ++row) {
      for (int ch = 0; ch < channels; ++ch) {
        Voice& voice = voices[static_cast<size_t>(ch)];
        auto command = [&](int which) {
          return openmpt_module_get_pattern_row_channel_command(module, pattern, row, ch, which);
        };
        const int note = command(OPENMPT_MODULE_COMMAND_NOTE);
        const int instrument = command(OPENMPT_MODULE_COMMAND_INSTRUMENT);
        if (note >= 1 && note <= 120) voice.note = note;
        if (instrument > 0) voice.instrument = instrument;
        const char* text =
            openmpt_module_format_pattern_row_channel_command(module, pattern, row, ch, OPENMPT_MODULE_COMMAND_EFFECT);
        const char letter = text && *text ? *text : '.';
        openmpt_free_string(text);
        if (letter != 'H' && letter != 'U' && letter != 'K') continue;
        const int depth = command(OPENMPT_MODULE_COMMAND_PARAMETER) & 0x0F;
        if (letter != 'K') {
          voice.fine = letter == 'U';
          if (depth) voice.depth = depth;
        }
        if (voice.note == 0 || voice.instrument <= 0 || size_t(voice.instrument) >= rates.size() ||
            rates[size_t(voice.instrument)] <= 0)
          continue;
        const double rate = rates[size_t(voice.instrument)] * std::pow(2.0, (voice.note - 61) / 12.0);
        const double period = 14317056.0 / rate;
        const double swing = (voice.fine ? 2.0 : 8.0) * voice.depth;
        const double semitones = swing >= period ? 99.0 : 12.0 * std::log2(period / (period - swing));
        if (semitones > worst) {
          worst = semitones;
          where = "order " + std::to_string(order) + " row " + std::to_string(row) + " channel " +
                  std::to_string(ch + 1) + ", " + letter + " depth " + std::to_string(voice.depth) + " on note " +
                  std::to_string(voice.note);
        }
      }
    }
  }
  if (worst > kMaxVibratoSemitones)
    return ::testing::AssertionFailure() << "vibrato swings " << worst << " semitones at " << where;
  return ::testing::AssertionSuccess();
}

std::string DescribeSections(const Rendering& rendering) {
  std::ostringstream text;
  text.precision(3);
  for (const SectionLevel& section : rendering.sections)
    text << "\n  order " << section.order << " at " << section.start << " s: " << section.rmsDb << " dB";
  return text.str();
}

::testing::AssertionResult SectionLevelsMove(const Rendering& rendering) {
  double range = LevelRange(rendering.sections);
  double flat = LongestFlatStretch(rendering.sections, kSectionBandDb);
  if (range < kSectionBandDb || flat > kMaxFlatSeconds)
    return ::testing::AssertionFailure() << "sections span " << range << " dB and stay within " << kSectionBandDb
                                         << " dB for " << flat << " s" << DescribeSections(rendering);
  return ::testing::AssertionSuccess();
}

// Each test starts with the committed module loaded; a missing or broken
// file stops the test before its checks.
class CommittedModule : public ::testing::TestWithParam<ExpectedModule> {
 protected:
  void SetUp() override {
    loaded_ = LoadCommitted(GetParam());
    ASSERT_FALSE(loaded_.bytes.empty()) << "missing " << GetParam().file;
    ASSERT_NE(loaded_.module, nullptr);
  }
  openmpt_module* Module() const { return loaded_.module.get(); }

  Loaded loaded_;
};

TEST_P(CommittedModule, LoadsWithoutWarnings) {
  for (const std::string& message : loaded_.log) ADD_FAILURE() << "libopenmpt: " << message;
  EXPECT_EQ(Metadata(Module(), "warnings"), "");
}

TEST_P(CommittedModule, FormatTitleSizeAndLengthMatchTheTracksMenu) {
  const ExpectedModule& expected = GetParam();
  EXPECT_EQ(Metadata(Module(), "type"), expected.type);
  EXPECT_EQ(Metadata(Module(), "title"), expected.title);
  EXPECT_EQ(long(loaded_.bytes.size()), expected.bytes);
  // Within the first half of the menu's second, so rounding and cutting the
  // length both give the figure the menu shows.
  double seconds = openmpt_module_get_duration_seconds(Module());
  EXPECT_GE(seconds, expected.seconds);
  EXPECT_LT(seconds, expected.seconds + 0.5);
}

TEST_P(CommittedModule, OrderListUsesAtLeastThreeDifferentPatterns) {
  std::set<int> patterns;
  int orders = openmpt_module_get_num_orders(Module());
  for (int i = 0; i < orders; ++i) patterns.insert(openmpt_module_get_order_pattern(Module(), i));
  EXPECT_GE(patterns.size(), 3u);
}

TEST_P(CommittedModule, FirstRowSetsSpeedAndTempo) { EXPECT_TRUE(FirstRowSetsSpeedAndTempo(Module())); }

TEST_P(CommittedModule, NoNoteHangsThroughAPatternWithoutNotes) {
  EXPECT_TRUE(NoChannelSoundsThroughAnEmptyPattern(Module()));
}

TEST_P(CommittedModule, RendersAudibleWithoutClipping) {
  Rendering rendering = RenderModule(Module());
  EXPECT_NEAR(rendering.seconds, GetParam().seconds, 3.0);
  EXPECT_LT(rendering.peak, 1.0) << "the mix clips";
  EXPECT_GT(rendering.peak, 0.25) << "the mix is far too quiet";
  EXPECT_GT(rendering.rms, 0.05) << "the song is nearly silent";
  EXPECT_GT(rendering.quietestWindowPeak, 0.01) << "five seconds of silence";
}

// In XM and IT the vibrato moves the pitch itself; only S3M needs the cap.
class CommittedS3m : public CommittedModule {};

std::vector<ExpectedModule> S3mModules() {
  std::vector<ExpectedModule> modules;
  for (const ExpectedModule& module : kModules)
    if (std::string(module.type) == "s3m") modules.push_back(module);
  return modules;
}

TEST_P(CommittedS3m, VibratoStaysNearTheNote) { EXPECT_TRUE(S3mVibratoStaysNearTheNote(Module(), loaded_.bytes)); }

TEST_P(CommittedModule, MixIsCentredAndSectionsMove) {
  EXPECT_TRUE(NoPatternTwiceInARow(Module()));
  Rendering rendering = RenderModule(Module());
  EXPECT_TRUE(MixIsCentred(rendering));
  EXPECT_TRUE(SectionLevelsMove(rendering));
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

// Rewrites every sample of an S3M module as one constant level, `offset`
// steps of 8-bit sample data away from zero.
void FillS3mSamples(std::vector<char>& bytes, int offset) {
  auto u16 = [&](size_t at) {
    return size_t(static_cast<unsigned char>(bytes[at])) | size_t(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  size_t orders = u16(32), instruments = u16(34);
  for (size_t i = 0; i < instruments; ++i) {
    size_t header = u16(96 + orders + i * 2) * 16;
    size_t data = (size_t(static_cast<unsigned char>(bytes[header + 13])) << 16 | u16(header + 14)) * 16;
    size_t length = u16(header + 16) | u16(header + 18) << 16;
    bool sixteen = bytes[header + 31] & 4;
    // S3M samples are unsigned: 0x80 (0x8000) is the zero level.
    for (size_t b = 0; b < length * (sixteen ? 2 : 1) && data + b < bytes.size(); ++b)
      bytes[data + b] = sixteen ? ((b % 2) ? char(0x80 + offset) : 0) : char(0x80 + offset);
  }
}

// aryx with every sample rewritten as one level, rendered once.
Rendering RenderAryxWithSamplesAt(int offset) {
  std::vector<char> bytes = ReadFile(std::string(VESK_RESOURCES_DIR) + "/" + kModules[3].file);
  EXPECT_GT(bytes.size(), 1000u);
  if (bytes.size() <= 1000) return {};
  FillS3mSamples(bytes, offset);
  Loaded loaded = Load(bytes);
  EXPECT_NE(loaded.module, nullptr);
  return loaded.module ? RenderModule(loaded.module.get()) : Rendering{};
}

TEST(ModuleChecks, ZeroedSamplesRenderSilent) {
  Rendering rendering = RenderAryxWithSamplesAt(0);
  EXPECT_GT(rendering.seconds, 100.0);
  EXPECT_LT(rendering.peak, 0.01);
}

TEST(ModuleChecks, SamplesOffZeroFailTheCentredMix) {
  Rendering rendering = RenderAryxWithSamplesAt(24);
  EXPECT_GT(rendering.seconds, 100.0);
  EXPECT_FALSE(MixIsCentred(rendering));
}

// The start every fixture song shares: a two-channel S3M with one tone.
constexpr const char* kFixtureHead = "title \"fixture\"\nformat s3m\noutput fixture.s3m\nchannels 2\n";
constexpr const char* kFixtureTone = "instrument tone \"tone\"\n  type chip\n  wave square\n  volume 48\nend\n";

// Composes a fixture song in a scratch folder and loads the module; on a
// composer error the test fails with its message and the module is null.
Loaded ComposeFixture(const std::string& song) {
  TempDir dir;
  if (dir.Path().empty()) {
    ADD_FAILURE() << "no scratch folder";
    return {};
  }
  std::ofstream(dir.Path() / "fixture.song") << song;
  if (Compose(dir.Path() / "fixture.song", dir.Path(), dir.Path() / "errors") != 0) {
    std::vector<char> errors = ReadFile(dir.Path() / "errors");
    ADD_FAILURE() << "the composer failed: " << std::string(errors.data(), errors.size());
    return {};
  }
  return Load(ReadFile(dir.Path() / "fixture.s3m"));
}

// Small songs that break, or keep, the arrangement rules: a held chord in
// a loud pattern, the same an octave up, and a quiet one; 7.7 s each.
struct ArrangementFixture {
  const char* what;
  const char* order;
  bool movesOn;     // no pattern twice in a row
  bool levelsMove;  // 3 dB of change at least once a minute
};

constexpr const char* kArrangementSong =
    "phrase held tone\n  C-5 .*63\nend\n"
    "pattern loud\n  1 held\n  2 held+7\nend\n"
    "pattern loud2\n  1 held+12\n  2 held+19\nend\n"
    "pattern quiet\n  1 held%12\n  2 held+7%12\nend\n";

const ArrangementFixture kArrangements[] = {
    {"one level for a minute and a half", "loud loud2 loud loud2 loud loud2 loud loud2 loud loud2 loud loud2", true,
     false},
    {"a pattern played twice in a row", "loud loud loud2 quiet", false, true},
    {"a quiet section every few patterns", "loud loud2 quiet loud loud2 loud quiet loud2 loud loud2 quiet loud", true,
     true},
};

void PrintTo(const ArrangementFixture& fixture, std::ostream* out) { *out << fixture.what; }

class ArrangementRules : public ::testing::TestWithParam<ArrangementFixture> {};

TEST_P(ArrangementRules, CatchWhatTheFixtureBreaks) {
  Loaded loaded =
      ComposeFixture(std::string(kFixtureHead) + kFixtureTone + kArrangementSong + "order " + GetParam().order + "\n");
  ASSERT_NE(loaded.module, nullptr);
  EXPECT_EQ(bool(NoPatternTwiceInARow(loaded.module.get())), GetParam().movesOn);
  Rendering rendering = RenderModule(loaded.module.get());
  EXPECT_TRUE(MixIsCentred(rendering));
  EXPECT_EQ(bool(SectionLevelsMove(rendering)), GetParam().levelsMove) << DescribeSections(rendering);
}

// A held note carried into a pattern with nothing on its channel, then the
// same note released with a note-off before the pattern ends.
struct HungFixture {
  const char* what;
  const char* first;  // phrase on channel 1 of the first pattern
  bool clean;
};

const HungFixture kHung[] = {
    {"a held note without note-off", "C-5 .*63", false},
    {"a held note released", "C-5 .*62 ==", true},
};

void PrintTo(const HungFixture& fixture, std::ostream* out) { *out << fixture.what; }

class HungNoteRule : public ::testing::TestWithParam<HungFixture> {};

TEST_P(HungNoteRule, CatchesANoteCarriedIntoAnEmptyPattern) {
  Loaded loaded =
      ComposeFixture(std::string(kFixtureHead) + kFixtureTone + "phrase first tone\n  " + GetParam().first +
                     "\nend\nphrase held tone\n  C-5 .*62 ==\nend\n" + "pattern first\n  1 first\n  2 held+7\nend\n" +
                     "pattern second\n  2 held+12\nend\norder first second\n");
  ASSERT_NE(loaded.module, nullptr);
  EXPECT_EQ(bool(NoChannelSoundsThroughAnEmptyPattern(loaded.module.get())), GetParam().clean);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HungNoteRule, ::testing::ValuesIn(kHung), FixtureName<HungFixture>);

// The fixture song sets speed and tempo in its header only, then on its
// first row too, then on a row other than the first.
struct FirstRowFixture {
  const char* what;
  const char* lines;  // added to the first pattern
  bool sets;
};

const FirstRowFixture kFirstRows[] = {
    {"header only", "", false},
    {"speed and tempo on the first row", "  1 start\n  2 starttempo\n", true},
    {"speed alone on the first row", "  1 start\n", false},
    {"both one row late", "  1 late\n  2 latetempo\n", false},
};

void PrintTo(const FirstRowFixture& fixture, std::ostream* out) { *out << fixture.what; }

class FirstRowRule : public ::testing::TestWithParam<FirstRowFixture> {};

TEST_P(FirstRowRule, CatchesAFirstRowWithoutSpeedAndTempo) {
  Loaded loaded = ComposeFixture(
      std::string(kFixtureHead) + "speed 5\ntempo 140\n" + kFixtureTone + "phrase held tone\n  C-5 .*63\nend\n" +
      "phrase start\n  .,spd05\nend\nphrase starttempo\n  .,bpm8C\nend\n" +
      "phrase late\n  . .,spd05\nend\nphrase latetempo\n  . .,bpm8C\nend\n" + "pattern first\n  1 held\n  2 held+7\n" +
      GetParam().lines + "end\n" + "pattern second\n  1 held+5\n  2 held+12\nend\norder first second\n");
  ASSERT_NE(loaded.module, nullptr);
  EXPECT_EQ(bool(FirstRowSetsSpeedAndTempo(loaded.module.get())), GetParam().sets);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FirstRowRule, ::testing::ValuesIn(kFirstRows), FixtureName<FirstRowFixture>);

// A lead's vibrato on a middle note and the same depth on a high one; the
// fine vibrato keeps a shallow depth shallow.
struct VibratoFixture {
  const char* what;
  const char* notes;
  bool nearTheNote;
};

const VibratoFixture kVibratos[] = {
    {"a shallow vibrato on a middle note", "C-5,vib42 .,vib42*15", true},
    {"a deep vibrato on a high note", "C-7,vib4F .,vib4F*15", false},
    {"a deep vibrato carried on by a volume slide", "C-7,vib4F .,vvs01*15", false},
};

void PrintTo(const VibratoFixture& fixture, std::ostream* out) { *out << fixture.what; }

class VibratoRule : public ::testing::TestWithParam<VibratoFixture> {};

TEST_P(VibratoRule, CatchesAVibratoThatSwingsFarFromTheNote) {
  Loaded loaded = ComposeFixture(std::string(kFixtureHead) + kFixtureTone + "phrase lead tone\n  " + GetParam().notes +
                                 "\nend\npattern first\n  1 lead*4\nend\norder first\n");
  ASSERT_NE(loaded.module, nullptr);
  EXPECT_EQ(bool(S3mVibratoStaysNearTheNote(loaded.module.get(), loaded.bytes)), GetParam().nearTheNote);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, VibratoRule, ::testing::ValuesIn(kVibratos), FixtureName<VibratoFixture>);

INSTANTIATE_TEST_SUITE_P(Fixtures, ArrangementRules, ::testing::ValuesIn(kArrangements),
                         FixtureName<ArrangementFixture>);

INSTANTIATE_TEST_SUITE_P(Tracks, CommittedModule, ::testing::ValuesIn(kModules), TrackName);
INSTANTIATE_TEST_SUITE_P(Tracks, CommittedS3m, ::testing::ValuesIn(S3mModules()), TrackName);

}  // namespace
