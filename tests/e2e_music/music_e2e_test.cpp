// The music as a reader meets it: the real magazine on an 80x25 terminal, its
// audio written by SDL's file-writing driver, which writes 16-bit stereo frames
// at 44100 frames per second at the pace of real playback. Each start of a
// module opens the output anew and so starts the file again from empty.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "magazine_fixture.h"

using namespace e2e;

namespace {

constexpr std::size_t kBytesPerSecond = 44100 * 4;

std::size_t FileSize(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return static_cast<std::size_t>(info.st_size);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// `count` bytes of the audio file from `from` on, as interleaved samples.
std::vector<std::int16_t> Samples(const std::string& path, std::size_t from, std::size_t count) {
  std::string bytes = ReadFile(path);
  std::vector<std::int16_t> samples;
  for (std::size_t i = from; i + 1 < bytes.size() && i + 1 < from + count; i += 2) {
    auto low = static_cast<unsigned char>(bytes[i]);
    auto high = static_cast<unsigned char>(bytes[i + 1]);
    samples.push_back(static_cast<std::int16_t>(low | (high << 8)));
  }
  return samples;
}

double Rms(const std::vector<std::int16_t>& samples) {
  if (samples.empty()) return 0.0;
  double sum = 0.0;
  for (auto sample : samples) sum += static_cast<double>(sample) * sample;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

// Root mean square of the difference of two recordings, over the shorter one.
double RmsDifference(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
  std::size_t n = std::min(a.size(), b.size());
  if (n == 0) return 1e9;
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  return std::sqrt(sum / static_cast<double>(n));
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::size_t Count(const std::string& haystack, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
  return count;
}

const char* const kTrackLines[] = {
    "blinded monarch          -  36kb  - 3:12", "chip party               -  87kb  - 4:18",
    "sparta external remix    -  54kb  - 1:50", "aryx                     -  21kb  - 2:20",
    "mechanism eight          - 745kb  - 6:25", "[ c l o s e ]",
};

class MusicTest : public MagazineTest {
 protected:
  void SetUp() override {
    MagazineTest::SetUp();
    outside_ = MakeTempDir("music-out");
    audio_ = outside_ + "/audio.raw";
  }
  void TearDown() override {
    MagazineTest::TearDown();
    RemoveTree(outside_);
  }

  std::map<std::string, std::string> DiskAudio() const {
    return {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", audio_}};
  }

  Terminal& StartWith(std::vector<std::string> args, std::map<std::string, std::string> env) {
    Options options;
    options.program_dir = dir_;
    options.args = std::move(args);
    options.env = std::move(env);
    term_ = std::make_unique<Terminal>(options);
    return *term_;
  }
  Terminal& StartPlaying() { return StartWith({"--utf8"}, DiskAudio()); }

  std::string Module() const { return ReadFile(dir_ + "/music.mod"); }
  static std::string Resource(const std::string& file) { return ReadFile(ResourceDir() + "/" + file); }

  bool WaitAudio(std::size_t bytes, int timeout_ms = 15000) {
    return term().WaitFor([&] { return FileSize(audio_) >= bytes; }, timeout_ms);
  }
  // The first second of the module's sound, once it is there. The output may
  // write a few blocks of silence before it is started, and the sound is
  // dithered, so the recording starts at the first clearly audible frame.
  std::vector<std::int16_t> FirstSecond() {
    EXPECT_TRUE(WaitAudio(2 * kBytesPerSecond)) << FileSize(audio_);
    std::vector<std::int16_t> samples = Samples(audio_, 0, 2 * kBytesPerSecond);
    std::size_t onset = 0;
    while (onset < samples.size() && std::abs(samples[onset]) < 64) ++onset;
    onset -= onset % 2;
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(onset));
    samples.resize(std::min(samples.size(), kBytesPerSecond / 2));
    return samples;
  }
  // The output was opened anew: the file started again and holds a second.
  std::vector<std::int16_t> RestartedSecond(std::size_t size_before) {
    EXPECT_TRUE(term().WaitFor([&] { return FileSize(audio_) < size_before; }, 10000))
        << "the audio did not start again";
    return FirstSecond();
  }
  // Pumps for a while after a stop and answers whether the file still grows.
  bool AudioStillGrows() {
    term().Pump(700);
    std::size_t stopped = FileSize(audio_);
    term().Pump(1500);
    return FileSize(audio_) != stopped;
  }

  bool TracksMenuOpen() {
    int col = 0, row = 0;
    return term().Find("Tracks...", col, row) && col == 11 && row == 1;
  }
  // The tracks menu's bar with entry `index` highlighted (yellow on red) and
  // the others light red on red. The bar's window starts at row 2; the
  // type-ahead may have scrolled it.
  bool TrackHighlighted(int index) {
    int col = 0, row = 0;
    if (!TracksMenuOpen() || !term().Find(kTrackLines[index], col, row) || col != 6 || row < 2 || row > 7) return false;
    for (int y = 2; y <= 7; ++y)
      if ((term().Attr(7, y) == 0x4E) != (y == row)) return false;
    return term().Attr(6, row) == 0x4E;
  }
  bool WaitTrack(int index, int timeout_ms = 10000) {
    return term().WaitFor([&] { return TrackHighlighted(index); }, timeout_ms);
  }
  bool WaitMenuClosed(int highlighted, int timeout_ms = 15000) {
    int col = 0, row = 0;
    return term().WaitFor([&] { return !term().Find("Tracks...", col, row); }, timeout_ms) &&
           AtMainMenu(highlighted, timeout_ms);
  }
  // Enter or Esc on a track: the bar runs again once the track is started.
  // Keys typed before that would go to the run that ended, so give it time.
  void ActOnTrack(const std::string& enter_or_esc) {
    Type(enter_or_esc);
    term().Pump(800);
  }
  // Without music: the tracks menu from the main menu, "aryx" chosen, the
  // menu closed, then P; everything harmless.
  void ChooseATrackAndPress() {
    Type("t");
    ASSERT_TRUE(WaitTrack(0)) << term().ScreenText();
    Type(key::Down + key::Down + key::Down);
    ASSERT_TRUE(WaitTrack(3));
    ActOnTrack(key::Enter);
    ASSERT_TRUE(WaitTrack(3));
    Type(key::End);
    ASSERT_TRUE(WaitTrack(5));
    Type(key::Enter);
    ASSERT_TRUE(WaitMenuClosed(0));
    Type("p");
    term().Pump(1000);
    EXPECT_FALSE(term().Exited());
  }
  // The colours of every cell as a reader sees them, row by row: of a blank,
  // only its background shows.
  std::vector<int> Colours() {
    std::vector<int> attrs;
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) {
        std::uint32_t glyph = term().Glyph(x, y);
        attrs.push_back(glyph == ' ' || glyph == 0 ? term().Attr(x, y) & 0xF0 : term().Attr(x, y));
      }
    return attrs;
  }
  // Lines that SDL, ALSA or libopenmpt would print if they reached the terminal.
  void NothingFromTheLibraries() {
    for (const char* word : {"ALSA", "CRITICAL", "SDL", "openmpt", "INFO:", "WARN"})
      EXPECT_EQ(term().Output().find(word), std::string::npos) << word;
  }
  // The first bytes the magazine wrote, where start-up messages stand.
  // What went out before the menu, with each one-column move read as the blank
  // it passes (a blank the terminal already shows is not sent again).
  std::string StartupOutput() const {
    std::string start = term_->Output().substr(0, 4096);
    for (std::size_t at = start.find("\x1b[C"); at != std::string::npos; at = start.find("\x1b[C", at + 1))
      start.replace(at, 3, " ");
    return start;
  }

  std::string outside_;
  std::string audio_;
};

}  // namespace

TEST_F(MusicTest, TheFirstTrackPlaysAtStartAndPRestartsItFromTheBeginning) {
  StartPlaying();
  ASSERT_TRUE(AtMainMenu(0)) << term().ScreenText();
  EXPECT_EQ(Module(), Resource("music1.xm"));
  EXPECT_TRUE(Contains(Left(), "bassmod.so"));
  std::vector<std::int16_t> start = FirstSecond();
  ASSERT_TRUE(WaitAudio(3 * kBytesPerSecond));
  EXPECT_GT(Rms(Samples(audio_, 0, 3 * kBytesPerSecond)), 300.0);
  EXPECT_EQ(StartupOutput().find("Init failed"), std::string::npos);
  EXPECT_EQ(StartupOutput().find("Error loading DLL"), std::string::npos);
  NothingFromTheLibraries();

  Type("p");  // the module is discarded: the output closes and the file stops growing
  EXPECT_FALSE(AudioStillGrows());
  std::size_t stopped = FileSize(audio_);
  Type("P");  // the same file from its beginning
  std::vector<std::int16_t> again = RestartedSecond(stopped);
  EXPECT_GT(Rms(again), 100.0);
  EXPECT_LT(RmsDifference(start, again), 4.0) << "the track did not start from its beginning";
  EXPECT_TRUE(AudioStillGrows());

  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
  EXPECT_TRUE(term().SettingsRestored());
  EXPECT_EQ(Left(), std::vector<std::string>{"vesk"});
  NothingFromTheLibraries();  // stopping and freeing the player print nothing either
}

TEST_F(MusicTest, ChoosingATrackWritesItOverTheModuleAndPRestartsThatTrack) {
  StartPlaying();
  ASSERT_TRUE(AtMainMenu(0));
  std::vector<std::int16_t> first = FirstSecond();
  Type("t");
  ASSERT_TRUE(WaitTrack(0)) << term().ScreenText();
  Type(key::Down + key::Down + key::Down);
  ASSERT_TRUE(WaitTrack(3));
  std::size_t before = FileSize(audio_);
  Type(key::Enter);  // aryx
  ASSERT_TRUE(term().WaitFor([&] { return Module() == Resource("music4.s3m"); }));
  std::vector<std::int16_t> aryx = RestartedSecond(before);
  EXPECT_GT(Rms(aryx), 100.0);
  EXPECT_GT(RmsDifference(first, aryx), 100.0) << "still the first track";
  // The menu stays open on the track just chosen.
  ASSERT_TRUE(WaitTrack(3));
  EXPECT_TRUE(AudioStillGrows());

  Type(key::End);
  ASSERT_TRUE(WaitTrack(5));
  Type(key::Enter);
  ASSERT_TRUE(WaitMenuClosed(0));
  EXPECT_TRUE(AudioStillGrows());  // closing the menu leaves the music alone

  Type("p");
  EXPECT_FALSE(AudioStillGrows());
  std::size_t stopped = FileSize(audio_);
  Type("p");
  std::vector<std::int16_t> again = RestartedSecond(stopped);
  EXPECT_LT(RmsDifference(aryx, again), 4.0) << "P did not restart the chosen track";
  EXPECT_EQ(Module(), Resource("music4.s3m"));
  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
}

TEST_F(MusicTest, ADamagedModuleFileLeavesTheMusicOffWithoutAMessage) {
  StartPlaying();
  ASSERT_TRUE(AtMainMenu(0));
  ASSERT_TRUE(WaitAudio(kBytesPerSecond));
  Type("p");
  ASSERT_FALSE(AudioStillGrows());
  std::size_t stopped = FileSize(audio_);
  const struct {
    const char* what;
    bool remove;
    std::string bytes;
  } damages[] = {
      {"not a module", false, std::string(4000, 'Z')},
      {"empty", false, ""},
      {"a module cut off inside its header", false, Resource("music2.xm").substr(0, 60)},
      {"removed", true, ""},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.what);
    if (damage.remove)
      std::remove((dir_ + "/music.mod").c_str());
    else
      WriteFile(dir_ + "/music.mod", damage.bytes);
    std::string screen = Lower(term().ScreenText());
    Type("p");  // P loads the module file again: it does not load, so nothing plays
    EXPECT_FALSE(AudioStillGrows());
    EXPECT_EQ(FileSize(audio_), stopped) << "the output was opened";
    EXPECT_EQ(Lower(term().ScreenText()), screen);
    EXPECT_TRUE(AtMainMenu(0));
  }
  // Choosing a track writes a sound module again, and it plays.
  Type("t");
  ASSERT_TRUE(WaitTrack(0));
  Type(key::Enter);
  ASSERT_TRUE(RestartedSecond(stopped).size() > 0);
  EXPECT_EQ(Module(), Resource("music1.xm"));
  EXPECT_TRUE(AudioStillGrows());
  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
  EXPECT_EQ(Left(), std::vector<std::string>{"vesk"});
}

TEST_F(MusicTest, TheTracksMenuPanelAndItsEntries) {
  Start();
  ASSERT_TRUE(AtMainMenu(0));
  Type("T");
  ASSERT_TRUE(WaitTrack(0)) << term().ScreenText();
  for (int i = 0; i < 6; ++i) {
    int col = 0, row = 0;
    ASSERT_TRUE(term().Find(kTrackLines[i], col, row)) << kTrackLines[i];
    EXPECT_EQ(col, 6) << kTrackLines[i];
    EXPECT_EQ(row, 2 + i) << kTrackLines[i];
  }
  // Cells of the red and black panel: glyph and attribute. The light falls
  // from the top left: the top and left edges bright, the right and bottom
  // edges dark red, a dark grey shadow to the right and below.
  const struct {
    int x, y, glyph, attr;
  } cells[] = {
      {1, 1, 0xDB, 0x0C},  {2, 1, 0xDF, 0x4C},  {10, 1, ' ', 0x4F},  {11, 1, 'T', 0x4F},  {19, 1, '.', 0x4F},
      {21, 1, 0xDF, 0x4C}, {56, 1, 0xB2, 0x04}, {57, 1, 0xDC, 0x08}, {2, 2, 0xB0, 0x4C},  {56, 4, 0xB2, 0x04},
      {57, 4, 0xDB, 0x08}, {2, 8, 0xB2, 0x04},  {2, 9, 0xDF, 0x08},  {57, 9, 0xDF, 0x08},
  };
  for (const auto& cell : cells) {
    EXPECT_EQ(term().Cp437(cell.x, cell.y), cell.glyph) << cell.x << "," << cell.y;
    // A blank shows only its background.
    const int seen = cell.glyph == ' ' ? 0xF0 : 0xFF;
    EXPECT_EQ(term().Attr(cell.x, cell.y) & seen, cell.attr & seen) << cell.x << "," << cell.y;
  }
  // The menu screen beneath shows below the panel.
  int col = 0, row = 0;
  EXPECT_TRUE(term().Find("e x i t", col, row) && col == 53 && row == 14);
  Type(key::Up);  // the bar does not wrap
  term().Pump(300);
  EXPECT_TRUE(TrackHighlighted(0));
  Type(key::End);
  ASSERT_TRUE(WaitTrack(5));
  Type(key::Enter);
  ASSERT_TRUE(WaitMenuClosed(0));
  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
}

TEST_F(MusicTest, EscInTheTracksMenuActsLikeEnterAndTheMenuBeneathComesBack) {
  StartPlaying();
  ASSERT_TRUE(AtMainMenu(0));
  Type(key::Down);
  ASSERT_TRUE(AtMainMenu(1));
  term().Pump(300);
  std::string menu = Lower(term().ScreenText());
  std::vector<int> colours = Colours();
  Type("m");
  ASSERT_TRUE(WaitTrack(0));
  Type(key::Down + key::Down + key::Down);
  ASSERT_TRUE(WaitTrack(3));
  Type(key::Esc);  // plays the highlighted track, like Enter
  ASSERT_TRUE(term().WaitFor([&] { return Module() == Resource("music4.s3m"); })) << term().ScreenText();
  term().Pump(800);  // the bar runs again once the track has started
  ASSERT_TRUE(WaitTrack(3));
  Type(key::Down + key::Down);
  ASSERT_TRUE(WaitTrack(5));
  Type(key::Esc);  // on the close entry: closes
  ASSERT_TRUE(WaitMenuClosed(1)) << term().ScreenText();
  term().Pump(300);
  EXPECT_EQ(Lower(term().ScreenText()), menu);
  std::vector<int> now = Colours();
  for (std::size_t i = 0; i < now.size(); ++i)
    EXPECT_EQ(now[i], colours[i]) << "column " << i % 80 + 1 << ", row " << i / 80 + 1;
  EXPECT_EQ(Module(), Resource("music4.s3m"));
  // The main menu's bar took keys again, from where it was.
  Type(key::Down);
  EXPECT_TRUE(AtMainMenu(2));
  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
}

TEST_F(MusicTest, TMAndHAreIgnoredInsideTheTracksMenu) {
  Start();
  ASSERT_TRUE(AtMainMenu(0));
  Type("t");
  ASSERT_TRUE(WaitTrack(0));
  // Inside the menu T opens nothing; its letter goes to the bar's type-ahead,
  // which finds the first entry holding a T and puts it at the top of the
  // window.
  Type("t");
  ASSERT_TRUE(WaitTrack(1)) << term().ScreenText();
  Type("m");
  term().Pump(500);
  Type("h");
  term().Pump(1500);
  EXPECT_TRUE(TracksMenuOpen());
  EXPECT_TRUE(TrackHighlighted(1));
  EXPECT_FALSE(term().ScreenHas("keys of the magazine"));
  EXPECT_EQ(Count(term().Output(), "Tracks..."), 1u) << "the panel was drawn again";
  Type(key::End + key::Enter);
  ASSERT_TRUE(WaitMenuClosed(0));
  // Outside it, H opens the help screen again.
  Type("h");
  EXPECT_TRUE(Wait("keys of the magazine"));
  ASSERT_TRUE(term().WaitQuiet());
  Type(" ");
  ASSERT_TRUE(AtMainMenu(0));
  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
}

TEST_F(MusicTest, PAndTheModeSwitchWorkInsideTheTracksMenuAndXEndsTheProgram) {
  StartPlaying();
  ASSERT_TRUE(AtMainMenu(0));
  std::vector<std::int16_t> first = FirstSecond();
  Type("t");
  ASSERT_TRUE(WaitTrack(0));
  Type("p");
  EXPECT_FALSE(AudioStillGrows());
  std::size_t stopped = FileSize(audio_);
  Type("p");
  EXPECT_LT(RmsDifference(first, RestartedSecond(stopped)), 4.0);
  // After the hotkey, the bar's type-ahead looked for "P", then "PP".
  ASSERT_TRUE(WaitTrack(1));
  EXPECT_EQ(Module(), Resource("music1.xm"));
  Type("a");  // ASCII screens from the next one written on
  term().Pump(300);
  Type(key::End);
  ASSERT_TRUE(WaitTrack(5));
  Type(key::Enter);
  ASSERT_TRUE(WaitMenuClosed(0));
  Type(key::Down + key::Enter);
  ASSERT_TRUE(Wait("da news"));
  term().Pump(500);
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      if (y == 21 && x >= 37 && x <= 41) continue;  // the catalogue's arrows are PC glyphs in both modes
      ASSERT_LT(term().Glyph(x, y), 128u) << x << "," << y;
    }
  // From inside the tracks menu, opened over the catalogue, X ends it all.
  Type("T");
  ASSERT_TRUE(WaitTrack(0));
  Type("X");
  EXPECT_EQ(term().WaitExit(), 0);
  EXPECT_TRUE(term().ScreenHas(">  VESK emag."));
  EXPECT_TRUE(term().SettingsRestored());
  EXPECT_EQ(Left(), std::vector<std::string>{"vesk"});
}

TEST_F(MusicTest, ClosingTheTracksMenuRedrawsTheCatalogueBeneath) {
  Start();
  ASSERT_TRUE(AtMainMenu(0));
  Type(key::Down + key::Enter);
  ASSERT_TRUE(Wait("da news"));
  Type(key::Down + key::Down);
  term().Pump(500);
  std::vector<std::string> catalogue;
  for (int y = 1; y <= 25; ++y) catalogue.push_back(Lower(term().RowText(y)));
  Type("m");
  ASSERT_TRUE(WaitTrack(0));
  Type(key::End);
  ASSERT_TRUE(WaitTrack(5));
  Type(key::Esc);
  int col = 0, row = 0;
  ASSERT_TRUE(term().WaitFor([&] { return !term().Find("Tracks...", col, row) && term().Find("pick one", col, row); }))
      << term().ScreenText();
  term().Pump(500);
  // The screen is drawn again around the catalogue's window and its arrows;
  // in the window, the type-ahead took the M and went to the first entry
  // holding one.
  for (int y = 1; y <= 25; ++y) {
    if (y >= 14 && y <= 21) continue;
    EXPECT_EQ(Lower(term().RowText(y)), catalogue[static_cast<std::size_t>(y - 1)]) << "row " << y;
  }
  EXPECT_TRUE(term().Find("cross compile with dos?", col, row) && col == 18 && row >= 14 && row <= 20);
  Type(key::Enter);
  EXPECT_TRUE(Wait("opinion/bbs/programming"));
  Type(key::Esc);  // back in the catalogue, on the article just read
  ASSERT_TRUE(term().WaitFor([&] { return term().Find("cross compile with dos?", col, row) && col == 18; }, 20000));
  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
}

TEST_F(MusicTest, ASilentRunWritesNoMusicAndTheTracksMenuChangesNothing) {
  StartWith({"--silent", "--utf8"}, DiskAudio());
  ASSERT_TRUE(AtMainMenu(0));
  ASSERT_NO_FATAL_FAILURE(ChooseATrackAndPress());
  std::vector<std::string> files = Left();
  EXPECT_FALSE(Contains(files, "bassmod.so"));
  EXPECT_FALSE(Contains(files, "music.mod"));
  EXPECT_FALSE(Exists(audio_));
  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
  EXPECT_EQ(Left(), std::vector<std::string>{"vesk"});
}

TEST_F(MusicTest, WithoutASoundCardTheMagazineSaysInitFailedAndRunsSilent) {
  StartWith({"--utf8"}, {{"SDL_AUDIODRIVER", "none-such"}, {"SDL_DISKAUDIOFILE", audio_}});
  ASSERT_TRUE(AtMainMenu(0)) << term().ScreenText();
  std::string start = StartupOutput();
  EXPECT_NE(start.find("Init failed"), std::string::npos);
  NothingFromTheLibraries();
  EXPECT_EQ(start.find("Error loading DLL"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(ChooseATrackAndPress());
  std::vector<std::string> files = Left();
  EXPECT_TRUE(Contains(files, "bassmod.so"));  // written out; removed at the end
  EXPECT_FALSE(Contains(files, "music.mod"));
  EXPECT_FALSE(Exists(audio_));
  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
  EXPECT_EQ(Left(), std::vector<std::string>{"vesk"});
}

// A copy of one of the player's own libraries that the loader finds first but
// cannot load: the player library does not load, as when that library is
// missing, and the loader says why.
class BrokenDependencyTest : public MusicTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BrokenDependencyTest, TheLoadFailsWithTheLoadersTextAndTheMagazineRunsSilent) {
  std::string libs = outside_ + "/lib";
  ASSERT_EQ(mkdir(libs.c_str(), 0700), 0);
  WriteFile(libs + "/" + GetParam(), "this is not a shared library\n");
  std::map<std::string, std::string> env = DiskAudio();
  env["LD_LIBRARY_PATH"] = libs;
  StartWith({"--utf8"}, env);
  ASSERT_TRUE(AtMainMenu(0)) << term().ScreenText();
  std::string start = StartupOutput();
  std::size_t message = start.find("Error loading DLL");
  ASSERT_NE(message, std::string::npos) << start;
  // On the next lines, the loader's own text naming the library it could not
  // load. The page goes from row to row by cursor positions: their text, joined.
  std::string after;
  for (std::size_t i = message + std::string("Error loading DLL").size(); i < start.size(); ++i) {
    if (start[i] == '\x1b') {
      while (i < start.size() && !(start[i] >= '@' && start[i] <= '~' && start[i] != '[')) ++i;
      continue;
    }
    after.push_back(start[i]);
  }
  EXPECT_NE(after.find(libs + "/" + GetParam()), std::string::npos) << after;
  EXPECT_EQ(start.find("Init failed"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(ChooseATrackAndPress());
  EXPECT_FALSE(Contains(Left(), "music.mod"));
  EXPECT_FALSE(Exists(audio_));
  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
  EXPECT_EQ(Left(), std::vector<std::string>{"vesk"});
}

INSTANTIATE_TEST_SUITE_P(Libraries, BrokenDependencyTest, ::testing::Values("libopenmpt.so.0", "libSDL2-2.0.so.0"),
                         [](const auto& info) { return std::string(info.param).substr(3, 3); });
