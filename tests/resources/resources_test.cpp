// The built-in resources: every file of resources/ byte for byte under its
// upper-case name, lookups that ignore case, and the scratch files written from
// them, including the ways writing one can fail.
#include "shell/resources.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "resource_fixture.h"
#include "shell/scratch_files.h"

using namespace resource_test;

namespace {

// Compares the built-in table with the files of the source tree, looks names up in several
// spellings and writes resources out through WriteResourceToFile. Bytes turns a failed lookup into
// the text "<missing>", so a comparison fails plainly instead of reading an empty view. The write
// tests share a private folder, and those that expect the program to end run the call in a child
// process, after which the parent looks at what is left on disk.
std::string Bytes(const char* name) {
  std::string_view bytes;
  return FindResource(name, bytes) ? std::string(bytes) : std::string("<missing>");
}

TEST(Resources, EveryResourceFileIsBuiltInByteForByte) {
  const auto files = SourceResources();
  ASSERT_FALSE(files.empty());
  for (const auto& [name, path] : files) {
    // SourceResources gives upper-case names, so asking in lower case tests the case folding along
    // with the content.
    std::string lower = name;
    for (char& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    std::string_view bytes;
    ASSERT_TRUE(FindResource(ShortStr(lower), bytes)) << name;
    EXPECT_TRUE(bytes == ReadWhole(path)) << name << " differs from " << path;
  }
  // The loop above finds files absent from the table; comparing the sets also finds table entries
  // that have no file.
  std::set<std::string> table_names;
  for (std::size_t i = 0; i < ResourceCount; ++i) table_names.insert(ResourceTable[i].Name);
  std::set<std::string> expected_names;
  for (const auto& entry : files) expected_names.insert(entry.first);
#ifdef VESK_PLAYER_FILE
  // The player library comes from VESK_PLAYER_FILE and not from resources/, so the folder listing
  // cannot supply its name.
  expected_names.insert("BASSMODL");
#endif
  EXPECT_EQ(table_names, expected_names);
}

#ifdef VESK_PLAYER_FILE
TEST(Resources, PlayerLibraryIsTheOneBuilt) {
  const std::string built = ReadWhole(VESK_PLAYER_FILE);
  ASSERT_FALSE(built.empty());
  EXPECT_TRUE(Bytes("bassmodl") == built);
  EXPECT_EQ(built.substr(0, 4),
            "\x7f"
            "ELF");
}
#endif

TEST(Resources, LookupIgnoresCase) {
  ASSERT_GT(ResourceCount, 0u);
  for (std::size_t i = 0; i < ResourceCount; ++i) {
    const std::string upper = ResourceTable[i].Name;
    std::string lower = upper, mixed = upper;
    for (std::size_t k = 0; k < upper.size(); ++k) {
      lower[k] = static_cast<char>(tolower(static_cast<unsigned char>(upper[k])));
      // Lowers the odd positions only: "LOGO" becomes "LoGo".
      if (k % 2 == 1) mixed[k] = lower[k];
    }
    for (const std::string& asked : {upper, lower, mixed}) {
      std::string_view bytes;
      ASSERT_TRUE(FindResource(ShortStr(asked), bytes)) << asked;
      // Compares addresses, not contents: the lookup must hand out this row's own data, even if
      // another row held equal bytes.
      EXPECT_EQ(static_cast<const void*>(bytes.data()), static_cast<const void*>(ResourceTable[i].Data)) << asked;
    }
  }
}

TEST(Resources, UnknownNamesAreNotFound) {
  // "logo.ans" and "logo " show that neither an extension nor a trailing space is trimmed before
  // the comparison.
  for (const char* name : {"", "nosuch", "logo.ans", "logo ", "music9"}) {
    std::string_view bytes;
    EXPECT_FALSE(FindResource(name, bytes)) << name;
  }
}

class WriteResource : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    // A small resource that is certainly there: the first of the table.
    ASSERT_GT(ResourceCount, 0u);
    name_ = ResourceTable[0].Name;
    bytes_ = Bytes(name_.c_str());
  }
  void TearDown() override {
    // The notes of scratch files are shared by the whole process, so they are cleared before the
    // folder goes and cannot reach into the next test.
    RemoveAllScratchFiles();
    RemoveTree(dir_);
  }
  std::string dir_, name_, bytes_;
};

TEST_F(WriteResource, WritesEveryByteAndRewritesItsOwnFileWhole) {
  const std::string path = dir_ + "/out.ans";
  const int fd = CreateScratchFile(path);
  ASSERT_GE(fd, 0);
  // The old content is 5000 bytes longer than the resource, so a rewrite that did not shorten the
  // file would leave a tail of "z".
  const std::string longer(bytes_.size() + 5000, 'z');
  ASSERT_EQ(write(fd, longer.data(), longer.size()), static_cast<ssize_t>(longer.size()));
  close(fd);
  WriteResourceToFile(ShortStr(name_), ShortStr(path));
  EXPECT_TRUE(ReadWhole(path) == bytes_);
}

TEST_F(WriteResource, AFileTheRunDidNotMakeIsNeverWrittenOver) {
  const std::string path = dir_ + "/theirs.ans";
  // WriteWhole goes round CreateScratchFile, so the run has no note of this file and must treat it
  // as somebody else's.
  WriteWhole(path, "the reader's own file");
  EXPECT_EXIT(WriteResourceToFile(ShortStr(name_), ShortStr(path)), ::testing::ExitedWithCode(1),
              "cannot write " + path + ": a file the magazine did not make stands at that name");
  EXPECT_EQ(ReadWhole(path), "the reader's own file");
}

TEST_F(WriteResource, WrittenFilesAreRemovedOnTheWayOut) {
  const std::string path = dir_ + "/out.ans";
  WriteResourceToFile(ShortStr(name_), ShortStr(path));
  ASSERT_TRUE(Exists(path));
  RemoveAllScratchFiles();
  EXPECT_FALSE(Exists(path));
}

TEST_F(WriteResource, MissingResourceEndsTheProgramNamingFileAndResource) {
  const std::string path = dir_ + "/x.ans";
  // The expected text is a regular expression matched against the child's standard error, and the
  // exit code must be 1 as well.
  EXPECT_EXIT(WriteResourceToFile("nosuch", ShortStr(path)), ::testing::ExitedWithCode(1),
              "cannot write " + path + ": the resource \"nosuch\" is not built into the program");
  EXPECT_FALSE(Exists(path));
}

TEST_F(WriteResource, UncreatableFileEndsTheProgramWithTheReason) {
  const std::string path = dir_ + "/no/such/folder/x.ans";
  EXPECT_EXIT(WriteResourceToFile(ShortStr(name_), ShortStr(path)), ::testing::ExitedWithCode(1),
              "cannot write " + path + ": No such file or directory");
}

TEST_F(WriteResource, SymbolicLinkAtTheNameIsNotFollowed) {
  const std::string target = dir_ + "/precious.txt";
  const std::string link = dir_ + "/tmp.ans";
  WriteWhole(target, "keep me");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EXIT(WriteResourceToFile(ShortStr(name_), ShortStr(link)), ::testing::ExitedWithCode(1),
              "cannot write " + link + ": a symbolic link stands at that name");
  EXPECT_EQ(ReadWhole(target), "keep me");
  // The link is not the program's to remove.
  RemoveAllScratchFiles();
  // Exists uses lstat, so it is the link itself that is found here, not its target.
  EXPECT_TRUE(Exists(link));
}

}  // namespace
