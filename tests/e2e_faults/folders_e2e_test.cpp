// Folders that refuse the magazine's files: a read-only program folder, where
// the run moves its scratch files to a private folder, a folder that fills up
// while a scratch file is written, where the run ends with one clear line, and
// a folder whose path leaves no room for whole scratch file names.
//
// The superuser writes anywhere, so as root the read-only folder is a read-only
// bind mount and the full one a small tmpfs, both in a mount namespace of this
// test process alone, so that they vanish with it.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "fault_fixture.h"

using namespace faults;

namespace {

std::size_t FileSize(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

class FoldersTest : public FaultTest {
 protected:
  void TearDown() override {
    term_.reset();
    if (mounted_) umount2(program_.c_str(), MNT_DETACH);
    FaultTest::TearDown();
  }
  bool mounted_ = false;
};

TEST_F(FoldersTest, ReadOnlyProgramFolderKeepsItsScratchFilesPrivate) {
  InstallExecutable();
  Options options = Make({"--silent", "--utf8"});
  options.copy_executable = false;
  if (geteuid() != 0) {
    chmod(program_.c_str(), 0555);
  } else {
    const std::string why = PrivateMounts();
    if (!why.empty()) GTEST_SKIP() << "a read-only folder needs a read-only mount as the superuser: " << why;
    ASSERT_EQ(mount(program_.c_str(), program_.c_str(), nullptr, MS_BIND, nullptr), 0) << strerror(errno);
    mounted_ = true;
    ASSERT_EQ(mount(nullptr, program_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << strerror(errno);
  }
  ASSERT_NE(access(program_.c_str(), W_OK), 0) << "the folder is still writable";

  Terminal& run = Start(options);
  ASSERT_TRUE(Shows(run, text::Credit)) << run.ScreenText();
  ASSERT_TRUE(OpenFirstArticle(run)) << run.ScreenText();
  // The article's files are in the run's private folder, mode 0700.
  const auto folders = ListDir(tmp_);
  ASSERT_EQ(folders.size(), 1u);
  const std::string private_dir = tmp_ + "/" + folders[0];
  struct stat info {};
  ASSERT_EQ(stat(private_dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(ListDir(private_dir), (std::vector<std::string>{"articles.ans", "menu1.ans", "news.txt", "news_hdr.ans"}));

  // Saving next to the program cannot work here: nothing is written anywhere.
  ASSERT_TRUE(OpenSaveDialog(run));
  run.Type("kept.txt" + key::Enter);
  ASSERT_TRUE(run.WaitQuiet());
  run.Type("y");
  ASSERT_TRUE(Shows(run, text::FirstArticleTitle));
  ASSERT_TRUE(run.WaitQuiet());
  EXPECT_FALSE(run.Exited());
  EXPECT_EQ(ListDir(private_dir), (std::vector<std::string>{"articles.ans", "menu1.ans", "news.txt", "news_hdr.ans"}));

  run.Type(key::Esc);
  ASSERT_TRUE(InCatalogue(run, text::FirstArticle));
  run.Type("x");
  EXPECT_EQ(run.WaitExit(), 0);
  EXPECT_TRUE(run.SettingsRestored());
  EXPECT_TRUE(run.ScreenHas(text::Banner));
  ExpectNothingLeft();
  if (geteuid() != 0) chmod(program_.c_str(), 0755);
}

TEST_F(FoldersTest, FolderFillingUpWhileAScratchFileIsWrittenEndsWithOneClearLine) {
  const std::string why = PrivateMounts();
  if (!why.empty()) GTEST_SKIP() << "a small tmpfs needs the superuser's mount: " << why;
  const std::size_t page = 4096;
  auto pages = [&](std::size_t bytes) { return (bytes + page - 1) / page; };
  auto resource_pages = [&](const char* name) { return pages(FileSize(ResourceDir() + "/" + name)); };
  // Room for the screens written before the file, and for all of the file but
  // its last page, so that the folder fills up in the middle of writing it
  // (or at its first byte, for a file of one page).
  const struct {
    const char* file;         // the scratch file the folder fills up on
    std::size_t free_pages;   // room left once vesk is in the folder
    bool current_is_program;  // tmp.ans goes to the full folder too
    std::vector<std::string> args;
    bool to_fire_demo;  // open the tutorial "fire demo" from the main menu
  } cases[] = {
      {"tmp.ans", resource_pages("logo.ans") - 1, true, {"--silent", "--utf8"}, false},
      {"menu1.ans", resource_pages("menu.ans") - 1, false, {"--silent", "--utf8"}, false},
      {"bassmod.so", 2, false, {"--utf8"}, false},  // a shared library is far larger than two pages
      {"fire.txt",
       resource_pages("menu.ans") + resource_pages("tutors.ans") + resource_pages("fire.txt") - 1,
       false,
       {"--silent", "--utf8"},
       true},
  };
  for (const auto& c : cases) {
    const std::string size =
        "size=" + std::to_string((pages(FileSize(e2e::VeskExecutable())) + c.free_pages) * page) + ",mode=0755";
    ASSERT_EQ(mount("tmpfs", program_.c_str(), "tmpfs", 0, size.c_str()), 0) << strerror(errno);
    mounted_ = true;
    InstallExecutable();
    ASSERT_EQ(FileSize(program_ + "/vesk"), FileSize(e2e::VeskExecutable())) << "vesk does not fit";
    Options options = Make(c.args, c.current_is_program ? "" : here_);
    options.copy_executable = false;
    Terminal& run = Start(options);
    if (c.to_fire_demo) {
      ASSERT_TRUE(AtMainMenu(run)) << c.file << "\n" << run.ScreenText();
      run.Type(key::Down + key::Down + key::Enter);
      ASSERT_TRUE(InCatalogue(run, "[avg] hex editing with dd")) << c.file << "\n" << run.ScreenText();
      run.Type(key::Down + key::Down + key::Down + key::Down + key::Down + key::Enter);
    }
    ASSERT_EQ(run.WaitExit(20000), 1) << c.file << "\n" << run.ScreenText();
    const std::string line = "vesk: cannot write " + program_ + "/" + c.file + ": No space left on device";
    // The line is the last thing the run writes, after the terminal is back.
    const std::string& output = run.Output();
    EXPECT_EQ(output.find(line), output.size() - line.size() - 2) << c.file << "\n" << run.ScreenText();
    EXPECT_EQ(output.substr(output.size() - 2), "\r\n") << c.file;
    EXPECT_NE(Unwrapped(run).find(line), std::string::npos) << c.file << "\n" << run.ScreenText();
    EXPECT_TRUE(run.SettingsRestored()) << c.file;
    ExpectNothingLeft();
    term_.reset();
    ASSERT_EQ(umount2(program_.c_str(), 0), 0) << strerror(errno);
    mounted_ = false;
  }
}

// A path of at most 255 bytes holds every scratch path: in a folder whose own
// path is nearly that long, the names would be cut, an article's text and its
// header would meet under one cut name and the header would show as the text.
TEST_F(FoldersTest, ProgramFolderWithALongPathKeepsScratchNamesWhole) {
  std::string deep = program_;
  while (deep.size() < 249) {
    deep += "/" + std::string(std::min<std::size_t>(100, 249 - deep.size() - 1), 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep;
  }
  ASSERT_EQ(deep.size(), 249u);  // the program's folder ending in "/" is 250 bytes
  Options options = Make();
  options.program_dir = deep;
  Terminal& run = Start(options);
  ASSERT_TRUE(AtMainMenu(run)) << run.ScreenText();
  run.Type(key::Down + key::Enter);
  ASSERT_TRUE(InCatalogue(run, text::FirstArticle)) << run.ScreenText();
  run.Type(key::Down + key::Down + key::Enter);
  ASSERT_TRUE(Shows(run, "Interview with Trelwiner")) << run.ScreenText();
  ASSERT_TRUE(run.WaitQuiet());
  // The article's own text is in the window, under its header.
  EXPECT_TRUE(run.ScreenHas("i n t e r v i e w   w i t h   t r e l w i n e r")) << run.ScreenText();
  EXPECT_EQ(ListDir(deep), std::vector<std::string>{"vesk"});
  const auto folders = ListDir(tmp_);
  ASSERT_EQ(folders.size(), 1u) << "no private folder";
  EXPECT_EQ(ListDir(tmp_ + "/" + folders[0]),
            (std::vector<std::string>{"articles.ans", "menu1.ans", "trelwiner.txt", "trelwiner_hdr.ans"}));
  run.Type(key::Esc);
  ASSERT_TRUE(InCatalogue(run, "interview with trelwiner")) << run.ScreenText();
  run.Type("x");
  EXPECT_EQ(run.WaitExit(), 0);
  EXPECT_TRUE(run.SettingsRestored());
  EXPECT_EQ(ListDir(deep), std::vector<std::string>{"vesk"});
  EXPECT_TRUE(ListDir(tmp_).empty());
  EXPECT_TRUE(ListDir(here_).empty());
}

}  // namespace
