// What a new reader meets: the last page of a text shows no line twice, a save
// lands in the folder the magazine was started from and the key row says what
// became of it, the names of the magazine's own files are refused, a file of
// the reader's is never overwritten or deleted, and Esc leaves the name field.
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fault_fixture.h"

using namespace faults;

namespace {

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(TrimRight(line));
  return lines;
}

// The key row under the article, where the viewer says what became of a save.
constexpr int kKeyRow = 25;

// Saves the viewed article under `name`: Ctrl-S, the name and Enter, and YES.
void Save(Terminal& run, const std::string& name) { run.Type(key::CtrlS + name + key::Enter + "y"); }

bool Says(Terminal& run, const std::string& words) {
  return run.WaitFor([&] { return TrimRight(run.RowText(kKeyRow)) == "  " + words; }, 10000);
}

class ReaderTest : public FaultTest {
 protected:
  void TearDown() override {
    term_.reset();
    if (mounted_) umount2(here_.c_str(), MNT_DETACH);
    FaultTest::TearDown();
  }
  bool mounted_ = false;
};

TEST_F(ReaderTest, TheLastPageOfTheEditorialShowsEachLineOnce) {
  Terminal& run = Start();
  ASSERT_TRUE(AtMainMenu(run)) << run.ScreenText();
  run.Type(key::Enter);  // the editorial is the first entry
  ASSERT_TRUE(Shows(run, "words from the editor's chair")) << run.ScreenText();
  ASSERT_TRUE(run.WaitQuiet());
  run.Type(key::End);
  ASSERT_TRUE(Shows(run, "enjoy the issue,")) << run.ScreenText();
  ASSERT_TRUE(run.WaitQuiet());
  // The editorial's window is rows 5 to 22: from its last line upwards each row
  // holds the line before, and every row below the last line is blank.
  const std::vector<std::string> text = Lines(ExpectedSave(ResourceDir() + "/editorial.txt"));
  int last_row = 0;
  for (int row = 5; row <= 22; ++row)
    if (TrimRight(run.RowText(row)) == text.back()) last_row = row;
  ASSERT_GT(last_row, 0) << run.ScreenText();
  for (int row = last_row; row >= 5; --row)
    EXPECT_EQ(TrimRight(run.RowText(row)), text[text.size() - 1 - (last_row - row)]) << "row " << row;
  for (int row = last_row + 1; row <= 22; ++row) EXPECT_EQ(TrimRight(run.RowText(row)), "") << "row " << row;
  run.Type("x");
}

// The reader started the magazine in a folder of their own: the copy goes there.
TEST_F(ReaderTest, SavesGoToTheCurrentFolderAndTheKeyRowSaysSo) {
  Terminal& run = Start(Make({"--silent", "--utf8"}, here_));
  ASSERT_TRUE(OpenFirstArticle(run)) << run.ScreenText();
  const std::string page = run.ScreenText();
  Save(run, "mine.txt");
  ASSERT_TRUE(Says(run, "saved as " + here_ + "/mine.txt")) << run.ScreenText();
  EXPECT_EQ(ReadFile(here_ + "/mine.txt"), ExpectedSave(ResourceDir() + "/news.txt"));
  // The words go by themselves after a few seconds; the page is as it was.
  EXPECT_TRUE(run.WaitFor([&] { return run.ScreenText() == page; }, 8000)) << run.ScreenText();

  Save(run, "mine.txt");
  ASSERT_TRUE(Says(run, "not saved: name taken")) << run.ScreenText();
  // The next key takes the words away at once, and does its own work.
  run.Type(key::Down);
  EXPECT_TRUE(run.WaitFor([&] { return TrimRight(run.RowText(kKeyRow)) != "  not saved: name taken"; }, 1000));

  run.Type(key::Esc);
  ASSERT_TRUE(InCatalogue(run, text::FirstArticle));
  run.Type("x");
  ASSERT_EQ(run.WaitExit(), 0);
  EXPECT_EQ(ListDir(here_), std::vector<std::string>{"mine.txt"});
  EXPECT_EQ(ListDir(program_), std::vector<std::string>{"vesk"});
  EXPECT_EQ(ListDir(tmp_), std::vector<std::string>{});
}

TEST_F(ReaderTest, AReadOnlyFolderIsSaidToBeNotWritable) {
  const std::string why = PrivateMounts();
  if (!why.empty()) GTEST_SKIP() << "a read-only folder needs a read-only mount as the superuser: " << why;
  ASSERT_EQ(mount(here_.c_str(), here_.c_str(), nullptr, MS_BIND, nullptr), 0) << strerror(errno);
  mounted_ = true;
  ASSERT_EQ(mount(nullptr, here_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0) << strerror(errno);
  Terminal& run = Start(Make({"--silent", "--utf8"}, here_));
  ASSERT_TRUE(OpenFirstArticle(run)) << run.ScreenText();
  Save(run, "mine.txt");
  ASSERT_TRUE(Says(run, "not saved: folder not writable")) << run.ScreenText();
  EXPECT_EQ(ListDir(here_), std::vector<std::string>{});
  run.Type(key::Esc);
  ASSERT_TRUE(InCatalogue(run, text::FirstArticle));
  run.Type("x");
  EXPECT_EQ(run.WaitExit(), 0);
}

// Started from the program's folder, where the scratch files are: the name of
// one of them would be written over by the magazine and deleted at exit.
TEST_F(ReaderTest, TheNamesOfTheMagazinesOwnFilesAreRefused) {
  Terminal& run = Start();
  ASSERT_TRUE(OpenFirstArticle(run)) << run.ScreenText();
  const std::string on_screen = ReadFile(program_ + "/news.txt");
  ASSERT_FALSE(on_screen.empty());
  for (const std::string name : {"news.txt", "news_hdr.ans", "articles.ans"}) {
    Save(run, name);
    ASSERT_TRUE(Says(run, "not saved: name refused")) << name << "\n" << run.ScreenText();
    run.Type(key::Down);  // takes the words away
    ASSERT_TRUE(run.WaitFor([&] { return TrimRight(run.RowText(kKeyRow)) != "  not saved: name refused"; }));
  }
  EXPECT_EQ(ReadFile(program_ + "/news.txt"), on_screen);
  run.Type(key::Esc);
  ASSERT_TRUE(InCatalogue(run, text::FirstArticle));
  run.Type("x");
  ASSERT_EQ(run.WaitExit(), 0);
  ExpectNothingLeft();
}

// A file of the reader's under a name the magazine uses for a scratch file is
// neither written over nor deleted: the magazine puts its own copy elsewhere.
TEST_F(ReaderTest, AFileOfTheReadersUnderAScratchNameIsLeftAlone) {
  WriteFile(program_ + "/about.txt", "my own notes\n");
  WriteFile(program_ + "/menu1.ans", "my own menu\n");
  Terminal& run = Start();
  ASSERT_TRUE(AtMainMenu(run)) << run.ScreenText();
  EXPECT_EQ(ReadFile(program_ + "/menu1.ans"), "my own menu\n");
  // The about page: the last entry but one.
  run.Type(key::End + "\x1b[A" + key::Enter);
  ASSERT_TRUE(run.WaitFor([&] { return !run.ScreenHas("e x i t"); })) << run.ScreenText();
  ASSERT_TRUE(run.WaitQuiet());
  EXPECT_EQ(ReadFile(program_ + "/about.txt"), "my own notes\n");
  run.Type(key::Esc);
  ASSERT_TRUE(AtMainMenu(run)) << run.ScreenText();
  run.Type("x");
  ASSERT_EQ(run.WaitExit(), 0);
  EXPECT_EQ(ReadFile(program_ + "/about.txt"), "my own notes\n");
  EXPECT_EQ(ReadFile(program_ + "/menu1.ans"), "my own menu\n");
  ExpectNothingLeft({"about.txt", "menu1.ans"});
}

TEST_F(ReaderTest, EscInTheNameFieldCancelsTheSave) {
  Terminal& run = Start();
  ASSERT_TRUE(OpenFirstArticle(run)) << run.ScreenText();
  const std::string page = run.ScreenText();
  ASSERT_TRUE(OpenSaveDialog(run));
  run.Type("half a name");
  ASSERT_TRUE(Shows(run, "half a name"));
  run.Type(key::Esc);
  ASSERT_TRUE(run.WaitFor([&] { return run.ScreenText() == page; })) << run.ScreenText();
  run.Pump(300);
  EXPECT_EQ(run.ScreenText(), page) << "no words on the key row for a save the reader called off";
  // Still in the viewer: a second Esc leaves it.
  run.Type(key::Esc);
  ASSERT_TRUE(InCatalogue(run, text::FirstArticle));
  run.Type("x");
  ASSERT_EQ(run.WaitExit(), 0);
  ExpectNothingLeft();
}

}  // namespace
