/*
 * Exercises the file helpers on real files in a temporary folder made for each test. IoRetryWait
 * points at CountWait, so a retry is counted instead of waited for, and LastIoCode tells how the
 * last operation ended. Which failures are retried follows from the two together: code 2 gives up
 * at once, code 5 after twenty waits.
 */
#include "util/file_access.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

int g_waits = 0;
void CountWait(unsigned milliseconds) {
  EXPECT_EQ(milliseconds, 100u);
  ++g_waits;
}

class FileAccessTest : public ::testing::Test {
 protected:
  // mkdtemp writes the final name over the X's, so the pattern has to be a writable array and not
  // a pointer to a literal.
  void SetUp() override {
    char pattern[] = "/tmp/vesk-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    g_waits = 0;
    IoRetryWait = CountWait;
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // The mode governs later opens, not the descriptor that creates the file, so even a file of mode
  // 0000 gets its bytes here. Folders within the name must exist already.
  std::string Write(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    std::string path = dir_ + "/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    return path;
  }
  std::string dir_;
};

}  // namespace

TEST_F(FileAccessTest, OpensAndReadsToTheEnd) {
  TFile file;
  AssignFile(file, Write("a.txt", "hello"));
  ASSERT_TRUE(OpenRetry(file, 1, 66));
  char buffer[16];
  // Starts at -1 so that a count ReadRetry never set cannot pass for a read of nothing.
  int got = -1;
  ASSERT_TRUE(ReadRetry(file, buffer, 16, got));
  EXPECT_EQ(got, 5);
  ASSERT_TRUE(ReadRetry(file, buffer, 16, got));
  EXPECT_EQ(got, 0);  // the end of the file is a success with nothing read
  EXPECT_EQ(LastIoCode, 0);
  CloseFile(file);
  EXPECT_EQ(g_waits, 0);
}

TEST_F(FileAccessTest, MissingFileFailsAtOnceWithCode2) {
  TFile file;
  AssignFile(file, (dir_ + "/missing").c_str());
  EXPECT_FALSE(OpenRetry(file, 1, 66));
  EXPECT_EQ(LastIoCode, 2);
  EXPECT_EQ(g_waits, 0);
}

TEST_F(FileAccessTest, DeniedAccessIsTriedTwentyTimes) {
  if (geteuid() == 0) GTEST_SKIP() << "root is never denied access by permissions";
  TFile file;
  AssignFile(file, Write("locked", "x", 0000));
  EXPECT_FALSE(OpenRetry(file, 1, 66));
  EXPECT_EQ(LastIoCode, 5);
  EXPECT_EQ(g_waits, 20);
}

TEST_F(FileAccessTest, DirectoryIsDeniedAndRetried) {
  // Opening a folder for writing answers "is a directory", which maps to code 5.
  TFile file;
  AssignFile(file, dir_.c_str());
  EXPECT_FALSE(OpenRetry(file, 1, 66));
  EXPECT_EQ(LastIoCode, 5);
  EXPECT_EQ(g_waits, 20);
}

// Several error numbers share one code, and ENOTDIR, the last case, comes back unchanged.
TEST_F(FileAccessTest, ErrnoMapping) {
  const struct {
    int error_number;
    int code;
  } cases[] = {{0, 0},       {ENOENT, 2},   {ENAMETOOLONG, 3}, {EMFILE, 4},   {ENFILE, 4},       {EACCES, 5},
               {EEXIST, 5},  {EISDIR, 5},   {EROFS, 5},        {EBADF, 6},    {EIO, 101},        {ENOSPC, 101},
               {EPIPE, 101}, {ENOMEM, 217}, {EFAULT, 217},     {EINVAL, 218}, {ENOTDIR, ENOTDIR}};
  for (const auto& c : cases) EXPECT_EQ(IoCodeFromErrno(c.error_number), c.code) << c.error_number;
}

// PathPart keeps everything up to and including the last separator. A backslash ends the folder
// part in "/a\b" but not in "a\b", which has no slash and gives an empty result.
TEST_F(FileAccessTest, IsFileAndPaths) {
  EXPECT_TRUE(IsFile(Write("b", "").c_str()));
  EXPECT_FALSE(IsFile(dir_.c_str()));
  EXPECT_FALSE(IsFile((dir_ + "/nothing").c_str()));
  EXPECT_FALSE(IsFile(""));
  EXPECT_EQ(PathPart("readme.txt"), "");
  EXPECT_EQ(PathPart("/usr/local/bin/mag"), "/usr/local/bin/");
  EXPECT_EQ(PathPart("a\\b"), "");
  EXPECT_EQ(PathPart("/a\\b"), "/a\\");
  EXPECT_EQ(PathPart("/mag"), "/");
  const std::string dir = ExeDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir[0], '/');
  EXPECT_EQ(dir[dir.size() - 1], '/');
  EXPECT_EQ(ExePath().substr(0, dir.size()), dir);
}

TEST_F(FileAccessTest, APathLongerThanAShortTextNamesItsOwnFile) {
  const std::string a(100, 'a');
  const std::string b(100, 'b');
  ASSERT_EQ(mkdir((dir_ + "/" + a).c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir_ + "/" + a + "/" + b).c_str(), 0755), 0);
  const std::string folder = a + "/" + b + "/";
  // Pads the name with 'c' until the whole path has 300 characters. The length is spread over two
  // folders because a single name is commonly limited to 255 bytes.
  const std::string full = Write(folder + std::string(300 - (dir_.size() + 1 + folder.size()), 'c'), "right");
  ASSERT_GT(full.size(), 255u);
  // This decoy's path is the first 255 characters of the real one, so an open that cut the path
  // would succeed and read "wrong".
  Write(full.substr(dir_.size() + 1, 255 - dir_.size() - 1), "wrong");  // where a cut path would lead

  TFile file;
  AssignFile(file, full);
  ASSERT_TRUE(OpenRetry(file, 1, 0));
  char bytes[16] = {};
  int got = 0;
  ASSERT_TRUE(ReadRetry(file, bytes, sizeof bytes, got));
  CloseFile(file);
  EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(got)), "right");
  EXPECT_TRUE(IsFile(full));
}
