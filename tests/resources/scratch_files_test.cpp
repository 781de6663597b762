// Where the scratch files of a run go and how they leave: next to the program
// when it may, in a private folder when the folder is read-only or another copy
// runs from it, never through a symbolic link, and all gone on every way out.
#include "shell/scratch_files.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "resource_fixture.h"

using namespace resource_test;

namespace {

// Checks which folder TScratchFolder picks for a run's files and that the removal calls take away
// what the run made and nothing else. Each test gets a fresh root with a program folder and a
// folder that TMPDIR points to, so a private folder can be found by listing the latter. Choose
// comes first, then Path or CurrentFolderPath gives a name, CreateScratchFile makes and notes the
// file, and RemoveAllScratchFiles clears the notes. Tests that change user or end in a signal
// handler run in a child process and answer through its exit code.
class ScratchFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempDir();
    ASSERT_FALSE(root_.empty());
    // mkdtemp makes the folder with mode 0700; the children that give up root must still be able
    // to pass through it.
    chmod(root_.c_str(), 0755);
    program_ = root_ + "/program";
    tmp_ = root_ + "/tmp";
    ASSERT_EQ(mkdir(program_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(tmp_.c_str(), 0777), 0);
    // mkdir's mode is cut down by the umask, so it is set again: an unprivileged child has to
    // create its private folder here.
    chmod(tmp_.c_str(), 0777);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    old_cwd_ = here;
    const char* tmpdir = getenv("TMPDIR");
    // An unset TMPDIR is remembered apart from an empty one, so that TearDown restores the exact
    // state.
    had_tmpdir_ = tmpdir != nullptr;
    if (had_tmpdir_) old_tmpdir_ = tmpdir;
    setenv("TMPDIR", tmp_.c_str(), 1);
  }
  void TearDown() override {
    RemoveAllScratchFiles();
    // Leaves the test's folders before they are deleted; otherwise the next SetUp would call
    // getcwd from a folder that no longer exists.
    if (chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old_cwd_;
    if (had_tmpdir_) {
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    // A child may have made the folder read-only, and that change stays on disk after the child
    // has ended.
    chmod(program_.c_str(), 0755);
    RemoveTree(root_);
  }
  // A failed ASSERT returns from this helper only; the calling test records the failure and
  // carries on.
  void EnterFolder(const std::string& path) { ASSERT_EQ(chdir(path.c_str()), 0); }

  // The one private folder made under TMPDIR, or "" when there is none.
  std::string PrivateFolder() {
    const auto names = ListDir(tmp_);
    // Two or more entries give "" as well, so a non-empty answer proves that exactly one folder
    // was made.
    return names.size() == 1 ? tmp_ + "/" + names[0] : std::string();
  }

  std::string root_, program_, tmp_, old_cwd_, old_tmpdir_;
  bool had_tmpdir_ = false;
  TScratchFolder folders_;  // its locks go with the test
};

TEST_F(ScratchFiles, NextToTheProgramWhenItsFolderIsFree) {
  EnterFolder(program_);
  folders_.Choose(program_ + "/");
  EXPECT_EQ(folders_.Dir(), program_ + "/");
  EXPECT_EQ(folders_.Path("menu1.ans"), program_ + "/menu1.ans");
  // Equal to Path here only because EnterFolder made the program's folder the current one; the two
  // can differ, as a later test shows.
  EXPECT_EQ(folders_.CurrentFolderPath("tmp.ans"), program_ + "/tmp.ans");
  EXPECT_TRUE(ListDir(tmp_).empty());
  EXPECT_TRUE(ListDir(program_).empty()) << "the folder lock leaves no file";
}

TEST_F(ScratchFiles, PrivateFolderWhenAnotherCopyRunsFromTheSameFolder) {
  // The other copy: an exclusive lock on the folder held by another open file.
  const int other = open(program_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(other, 0);
  // flock belongs to the open file description and not to the process, so this descriptor blocks a
  // lock taken through another open, just as a second program would. LOCK_NB makes a clash fail at
  // once instead of hanging the test.
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EnterFolder(program_);
  folders_.Choose(program_ + "/");

  const std::string mine = PrivateFolder();
  ASSERT_FALSE(mine.empty());
  EXPECT_EQ(folders_.Dir(), mine + "/");
  EXPECT_EQ(folders_.CurrentFolderPath("tmp.ans"), mine + "/tmp.ans");
  struct stat info {};
  ASSERT_EQ(stat(mine.c_str(), &info), 0);
  // The mode is compared exactly: group and others get no access at all.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, geteuid());

  for (const char* name : {"bassmod.so", "music.mod"}) {
    const int fd = CreateScratchFile(folders_.Path(name));
    ASSERT_GE(fd, 0) << name;
    close(fd);
  }
  EXPECT_TRUE(ListDir(program_).empty()) << "nothing of this run beside the other copy's files";
  RemoveAllScratchFiles();
  // Removing the files takes the private folder along with them.
  EXPECT_FALSE(Exists(mine));
  close(other);
}

TEST_F(ScratchFiles, TheFolderIsFreeAgainWhenTheOtherCopyHasEnded) {
  {
    const int other = open(program_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    // Closing the only descriptor drops the lock, as the end of a process would.
    close(other);
  }
  folders_.Choose(program_ + "/");
  EXPECT_EQ(folders_.Dir(), program_ + "/");
}

// Run as root, the child hands the program folder to user 65534 and becomes that user, while the
// other folder stays root's with mode 0755 and so cannot be written. Run as an ordinary user, it
// gets the same effect by taking the write bits off with 0555. Exit codes 3 and 4 mean that this
// preparation failed, 1 that a check did.
TEST_F(ScratchFiles, CurrentFolderThatCannotBeWrittenSendsTmpAnsToThePrivateFolder) {
  const std::string elsewhere = root_ + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
  // Run unprivileged, since the superuser may write anywhere.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 &&
            (chown(program_.c_str(), 65534, 65534) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
          // The group is changed before the user, because a process that has given up root may no
          // longer change its group.
          _exit(3);
        }
        if (chdir(elsewhere.c_str()) != 0) _exit(4);
        if (geteuid() != 0) chmod(elsewhere.c_str(), 0555);
        folders_.Choose(program_ + "/");
        const std::string tmp_ans = folders_.CurrentFolderPath("tmp.ans");
        const bool private_tmp = tmp_ans.rfind(tmp_ + "/vesk-", 0) == 0 && tmp_ans.size() > 8 &&
                                 tmp_ans.compare(tmp_ans.size() - 8, 8, "/tmp.ans") == 0;
        const bool program_scratch = folders_.Dir() == program_ + "/";
        const int fd = CreateScratchFile(tmp_ans);
        if (fd >= 0) close(fd);
        RemoveAllScratchFiles();
        _exit(private_tmp && program_scratch && fd >= 0 && ListDir(tmp_).empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Started as root, the child becomes user 65534 and cannot chmod root's folder; that failure is
// accepted, since mode 0755 already denies it writing. For any other user the chmod must succeed,
// or the child ends with code 4.
TEST_F(ScratchFiles, ReadOnlyProgramFolderSendsEverythingToThePrivateFolder) {
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        if (chmod(program_.c_str(), 0555) != 0 && geteuid() != 65534) _exit(4);
        if (chdir(program_.c_str()) != 0) _exit(5);
        folders_.Choose(program_ + "/");
        const std::string dir = folders_.Dir();
        const bool is_private = dir.rfind(tmp_ + "/vesk-", 0) == 0;
        const bool tmp_ans_private = folders_.CurrentFolderPath("tmp.ans") == dir + "tmp.ans";
        const int fd = CreateScratchFile(folders_.Path("music.mod"));
        if (fd >= 0) close(fd);
        const bool written = Exists(dir + "music.mod");
        RemoveAllScratchFiles();
        _exit(is_private && tmp_ans_private && written && ListDir(tmp_).empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ScratchFiles, CreationDoesNotFollowASymbolicLink) {
  folders_.Choose(program_ + "/");
  const std::string target = root_ + "/precious";
  WriteWhole(target, "keep me");
  const std::string link = folders_.Path("music.mod");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  // Cleared first, so that ELOOP can only come from the call below.
  errno = 0;
  EXPECT_EQ(CreateScratchFile(link), -1);
  EXPECT_EQ(errno, ELOOP) << "said as a link, which is never followed";
  EXPECT_EQ(ReadWhole(target), "keep me");
  RemoveAllScratchFiles();
  EXPECT_TRUE(Exists(link)) << "a link the run did not make is not removed";
}

TEST_F(ScratchFiles, OnlyAFileTheRunMadeIsWrittenOver) {
  folders_.Choose(program_ + "/");
  const std::string path = folders_.Path("music.mod");
  int fd = CreateScratchFile(path);
  ASSERT_GE(fd, 0);
  // Longer than what replaces it: without truncation the file would read "newold module" after the
  // second write.
  ASSERT_EQ(write(fd, "an old module", 13), 13);
  close(fd);
  fd = CreateScratchFile(path);  // the next track
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "new", 3), 3);
  close(fd);
  EXPECT_EQ(ReadWhole(path), "new");

  // The reader's own file under a scratch name: never written over nor deleted;
  // the scratch file goes to the private folder instead.
  const std::string theirs = program_ + "/about.txt";
  WriteWhole(theirs, "the reader's notes");
  // The choice is made for each name: the program's folder stays in use, and only the name already
  // taken there is sent to the private folder.
  const std::string elsewhere = folders_.Path("about.txt");
  EXPECT_NE(elsewhere, theirs);
  EXPECT_EQ(elsewhere.rfind(tmp_ + "/vesk-", 0), 0u) << elsewhere;
  errno = 0;
  EXPECT_EQ(CreateScratchFile(theirs), -1);
  EXPECT_EQ(errno, EEXIST);
  // Neither removing by name nor removing everything may touch a file that the run has no note of.
  RemoveScratchFile(theirs);
  RemoveAllScratchFiles();
  EXPECT_EQ(ReadWhole(theirs), "the reader's notes");
  EXPECT_EQ(ListDir(program_), std::vector<std::string>{"about.txt"});
  EXPECT_TRUE(ListDir(tmp_).empty());
}

TEST_F(ScratchFiles, TheRunsOwnFilesAreKnownWhateverTheSpellingOfTheirFolder) {
  folders_.Choose(program_ + "/");
  const std::string path = folders_.Path("news.txt");
  const int fd = CreateScratchFile(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_TRUE(IsScratchFile(path));
  EXPECT_TRUE(IsScratchFile(program_ + "/./news.txt"));
  // Goes up and back in by the folder's own name, giving ".../program/../program/news.txt", so
  // comparing path text alone would miss it.
  EXPECT_TRUE(IsScratchFile(program_ + "/../" + program_.substr(program_.rfind('/') + 1) + "/news.txt"));
  // Another name in the same folder and the same name in another folder are both strangers: folder
  // and file name must match together.
  EXPECT_FALSE(IsScratchFile(program_ + "/news2.txt"));
  EXPECT_FALSE(IsScratchFile(root_ + "/news.txt"));
  RemoveScratchFile(path);
  EXPECT_FALSE(IsScratchFile(path)) << "once removed, the name is free again";
}

TEST_F(ScratchFiles, RemovedFilesAreForgotten) {
  folders_.Choose(program_ + "/");
  const std::string path = folders_.Path("about.ans");
  const int fd = CreateScratchFile(path);
  ASSERT_GE(fd, 0);
  close(fd);
  RemoveScratchFile(path);
  EXPECT_FALSE(Exists(path));
  RemoveScratchFile(path);  // already gone: no error
  // The name now belongs to somebody else's file; a note left over from before would get it
  // deleted by the next call.
  WriteWhole(path, "the reader's own file");
  RemoveAllScratchFiles();
  EXPECT_TRUE(Exists(path));
}

TEST_F(ScratchFiles, RewritingAFileKeepsOneNote) {
  folders_.Choose(program_ + "/");
  const std::string path = folders_.Path("music.mod");
  // Far more rewrites than the table has rows: a track change must not use one up.
  for (int i = 0; i < 200; ++i) {
    const int fd = CreateScratchFile(path);
    ASSERT_GE(fd, 0) << i;
    close(fd);
  }
  // A second name must still find room after the 200 rewrites, which shows that they did not fill
  // the table.
  const int other = CreateScratchFile(folders_.Path("tutors.ans"));
  ASSERT_GE(other, 0);
  close(other);
  RemoveAllScratchFiles();
  EXPECT_TRUE(ListDir(program_).empty());
}

// The handler ends the child with 0, so reaching the code after raise gives 1, and a file that
// cannot be created gives 2. The handler leaves through _exit, which runs no exit handlers or
// static destructors, so the removal has to be complete by then.
TEST_F(ScratchFiles, RemovalWorksFromASignalHandler) {
  const int other = open(program_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);  // so the run uses a private folder too
  EXPECT_EXIT(
      {
        folders_.Choose(program_ + "/");
        for (const char* name : {"bassmod.so", "music.mod", "menu1.ans"}) {
          const int fd = CreateScratchFile(folders_.Path(name));
          if (fd < 0) _exit(2);
          close(fd);
        }
        struct sigaction action {};
        action.sa_handler = [](int) {
          RemoveAllScratchFiles();
          _exit(0);
        };
        sigaction(SIGTERM, &action, nullptr);
        raise(SIGTERM);
        _exit(1);
      },
      ::testing::ExitedWithCode(0), "");
  // Looked at by the parent once the child is gone, so no cleanup of the test itself can hide a
  // leftover.
  EXPECT_TRUE(ListDir(tmp_).empty()) << "files and private folder removed";
  close(other);
}

}  // namespace
