// Runs the composer as a program: the committed modules must be exactly what
// it makes from the song descriptions, and a broken description must fail
// with a message and leave no module behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compose_run.h"
#include "module_table.h"
#include "test_names.h"

namespace {

namespace fs = std::filesystem;

// Two table-driven suites run the composer, each case in its own scratch folder. One takes its
// cases from kModules and compares the made file byte by byte with the stored one; the other
// appends each body in kBroken to a shared valid head and expects a refusal.
class ComposedModule : public ::testing::TestWithParam<ExpectedModule> {};

TEST_P(ComposedModule, CommittedBytesAreWhatTheComposerMakes) {
  TempDir out;
  ASSERT_FALSE(out.Path().empty());
  const ExpectedModule& expected = GetParam();
  ASSERT_EQ(Compose(fs::path(VESK_SONGS_DIR) / expected.song, out.Path(), out.Path() / "errors"), 0)
      << std::string(ReadFile(out.Path() / "errors").data(), ReadFile(out.Path() / "errors").size());
  std::vector<char> made = ReadFile(out.Path() / expected.file);
  std::vector<char> committed = ReadFile(fs::path(VESK_RESOURCES_DIR) / expected.file);
  // Without this check, two unreadable files would both come back empty and compare as equal.
  ASSERT_FALSE(made.empty());
  ASSERT_EQ(made.size(), committed.size());
  // Comparing inside EXPECT_TRUE keeps a failure to one line with the file name, instead of a dump
  // of both byte vectors.
  EXPECT_TRUE(made == committed) << expected.file << " differs from a fresh build";
}

INSTANTIATE_TEST_SUITE_P(Tracks, ComposedModule, ::testing::ValuesIn(kModules), TrackName);

struct BrokenSong {
  const char* what;
  const char* body;     // appended to a valid head
  const char* message;  // expected in the error output
};

// The bodies rely on this head: two channels, an instrument beep, a four-step phrase p, and the
// output name that the test looks for afterwards.
constexpr const char* kHead =
    "title \"broken\"\nformat s3m\noutput broken.s3m\nchannels 2\n"
    "instrument beep \"beep\"\n  type chip\nend\n"
    "phrase p beep\n  C-5 . . .\nend\n";

// Each body should break one rule only, so that its message is the one reported. For example, p*17
// repeats four steps 17 times, making 68, more than the 64 rows of an S3M pattern; channel 3 fails
// because the head declares two.
const BrokenSong kBroken[] = {
    {"misspelt recipe key", "instrument b2 \"x\"\n  lenght 0.2\nend\npattern a\n 1 p\nend\norder a\n",
     "unknown recipe key lenght"},
    {"unknown phrase", "pattern a\n  1 q\nend\norder a\n", "unknown phrase q"},
    {"pattern overflow", "pattern a\n  1 p*17\nend\norder a\n", "overflows"},
    {"no such channel", "pattern a\n  3 p\nend\norder a\n", "no such channel"},
    {"bad note", "phrase r beep\n  H-5\nend\npattern a\n 1 r\nend\norder a\n", "not a note"},
    {"unknown pattern in order", "pattern a\n  1 p\nend\norder a b\n", "unknown pattern b"},
    {"variation of an unknown pattern", "pattern a like z\n  1 p\nend\norder a\n", "unknown pattern z"},
    {"detune lost in a short loop",
     "instrument wide \"x\"\n  type periodic\n  voices 2\n  detune 9\n  length 0.1\nend\npattern a\n 1 p\nend\norder "
     "a\n",
     "the detune is lost"},
    {"size too small for the song", "size 100\nfill beep\npattern a\n 1 p\nend\norder a\n", "too large for its size"},
    {"note out of format range", "phrase r beep\n  C-9\nend\npattern a\n 1 r\nend\norder a\n", "S3M range"},
    {"ping-pong loop in an S3M",
     "instrument swing \"x\"\n  wave pulse\n  loopstart 0.1\n  pingpong 1\n  length 0.3\nend\n"
     "pattern a\n 1 p\nend\norder a\n",
     "S3M has no ping-pong loop"},
};

// GoogleTest finds this by argument lookup and prints the case's description rather than the raw
// bytes of the struct.
void PrintTo(const BrokenSong& song, std::ostream* out) { *out << song.what; }

class BrokenDescription : public ::testing::TestWithParam<BrokenSong> {};

TEST_P(BrokenDescription, FailsWithAMessageAndWritesNothing) {
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  fs::path song = dir.Path() / "broken.song";
  // The temporary stream is destroyed at the end of this statement, so the song is flushed and
  // closed before the composer opens it.
  std::ofstream(song) << kHead << GetParam().body;
  // Exactly 1 is required: a composer that crashes or cannot be started gives -1 and fails the
  // test.
  EXPECT_EQ(Compose(song, dir.Path(), dir.Path() / "errors"), 1);
  std::vector<char> errors = ReadFile(dir.Path() / "errors");
  EXPECT_NE(std::string(errors.begin(), errors.end()).find(GetParam().message), std::string::npos)
      << std::string(errors.begin(), errors.end());
  // Both the final name and the .part name must be absent, so a half-written module counts as a
  // failure too.
  EXPECT_FALSE(fs::exists(dir.Path() / "broken.s3m"));
  EXPECT_FALSE(fs::exists(dir.Path() / "broken.s3m.part"));
}

INSTANTIATE_TEST_SUITE_P(Composer, BrokenDescription, ::testing::ValuesIn(kBroken), FixtureName<BrokenSong>);

}  // namespace
