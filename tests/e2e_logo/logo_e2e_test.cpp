// Start-up as a reader meets it: the logo of the chosen mode with the credit
// typed under it, and the scratch files of a run: none left in the current
// folder, a private folder when the program's folder is read-only or another
// copy runs from it, and no symbolic link followed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ansi/ansi_display.h"
#include "console/console.h"
#include "harness.h"

using e2e::ListDir;
using e2e::Options;
using e2e::Terminal;

namespace {

using e2e::ReadFile;
using e2e::WriteFile;

// Exactly 20 characters, which CreditTyped and Differences both count on: typed from column 3, the
// credit ends in column 22.
const char kCredit[] = "ansi by Pallid/Qent!";

// WriteFile carries over only the bytes, so the mode is set afterwards to make the copy runnable.
void CopyExecutable(const std::string& dir) {
  WriteFile(dir + "/vesk", ReadFile(e2e::VeskExecutable()));
  chmod((dir + "/vesk").c_str(), 0755);
}

// A screen file as the magazine's own interpreter draws it on a cleared page.
struct TCells {
  // Indexed [row][column] from 1, as the terminal counts; row 0 and column 0 stay unused, hence
  // 26x81 for an 80x25 page.
  int ch[26][81];
  int attr[26][81];
};

// Draws the file in the test's own process: the console globals are swapped for a pair on
// /dev/null, the page is read back cell by cell, and the globals are put back.
TCells DrawnByTheInterpreter(const std::string& screen_file) {
  TOutput* saved_out = ConOut;
  TInput* saved_in = ConIn;
  // Opened for both reading and writing, because the one descriptor serves as the console's input
  // and its output.
  const int quiet = open("/dev/null", O_RDWR);
  const int saved_input = InputDescriptor();
  SetInputDescriptor(quiet);
  auto* saved_sleep = SleepHook;
  SleepHook = [](unsigned) {};
  ConOut = new TOutput(false, quiet);
  ConIn = new TInput();
  DisplayAnsiFile(ShortStr(screen_file), 10000);
  TCells cells{};
  // The cells are copied while the temporary console is still in place. CellChar and CellAttr take
  // the column first, the arrays the row first.
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      cells.ch[y][x] = static_cast<unsigned char>(CellChar(x, y));
      cells.attr[y][x] = CellAttr(x, y);
    }
  }
  delete ConOut;
  delete ConIn;
  // The saved globals return before the descriptor is closed, so the console is not left pointing
  // at a closed one.
  ConOut = saved_out;
  ConIn = saved_in;
  SleepHook = saved_sleep;
  SetInputDescriptor(saved_input);
  close(quiet);
  return cells;
}

// substr counts from 0, so (2, 20) is columns 3 to 22. The whole text must stand there, with its
// last character in light red (the low four bits of the attribute are 12).
bool CreditTyped(Terminal& term) {
  return term.WaitFor([&] { return term.RowText(24).substr(2, 20) == kCredit && (term.Attr(22, 24) & 15) == 12; },
                      20000);
}

bool MenuShown(Terminal& term) { return term.WaitForText("e x i t", 20000); }

// Cells where the terminal differs from `expected`, the credit's cells aside.
std::string Differences(const Terminal& term, const TCells& expected) {
  std::string report;
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      // The credit is typed over the logo and is not part of the screen file, so its 20 cells
      // would differ.
      if (y == 24 && x >= 3 && x <= 22) continue;
      // What the reader sees: a blank shows only its background.
      if (!term.ShowsCell(x, y, static_cast<std::uint8_t>(expected.ch[y][x]),
                          static_cast<std::uint8_t>(expected.attr[y][x]))) {
        // Positions are added only while the report is under 200 characters, so a wholly wrong
        // screen stays readable; an empty report means no cell differs.
        if (report.size() < 200) report += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    }
  }
  return report;
}

class LogoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = e2e::MakeTempDir("logo");
    // The scenario run as another user has to pass through this folder to reach the ones below.
    chmod(root_.c_str(), 0755);
    program_ = root_ + "/program";
    here_ = root_ + "/here";
    tmp_ = root_ + "/tmp";
    for (const std::string& dir : {program_, here_, tmp_}) {
      mkdir(dir.c_str(), 0755);
      // The umask can take bits away from mkdir's mode; chmod sets the mode exactly.
      chmod(dir.c_str(), 0755);
    }
    // Open to everyone, so that a run under another user id can make its private folder here.
    chmod(tmp_.c_str(), 0777);
  }
  void TearDown() override { e2e::RemoveTree(root_); }

  Options Make(std::vector<std::string> args, const std::string& cwd) {
    Options options;
    options.program_dir = program_;
    options.cwd = cwd;
    options.args = std::move(args);
    // Points the run's temporary folder into the test's tree, where the tests can list what it
    // leaves.
    options.env["TMPDIR"] = tmp_;
    return options;
  }

  std::string root_, program_, here_, tmp_;
};

TEST_F(LogoTest, LogoOfEachModeWithTheCreditAndNoTmpAnsLeft) {
  struct {
    std::vector<std::string> args;
    const char* screen;
  } cases[] = {
      {{"--silent"}, "logo.ans"},
      {{"--silent", "--ascii"}, "logo_asc.ans"},
  };
  for (const auto& c : cases) {
    const TCells expected = DrawnByTheInterpreter(std::string(VESK_RESOURCE_DIR) + "/" + c.screen);
    Terminal term(Make(c.args, here_));
    ASSERT_TRUE(CreditTyped(term)) << c.screen << "\n" << term.ScreenText();
    // Taken at once: the menu follows a second after the credit.
    EXPECT_EQ(Differences(term, expected), "") << c.screen << "\n" << term.ScreenText();
    EXPECT_EQ(term.RowText(24).substr(0, 2), "  ");
    EXPECT_TRUE(ListDir(here_).empty()) << "tmp.ans is gone once the logo is drawn";
    ASSERT_TRUE(MenuShown(term)) << term.ScreenText();
    term.Type("x");
    EXPECT_EQ(term.WaitExit(), 0);
    EXPECT_TRUE(ListDir(here_).empty()) << c.screen;
    EXPECT_EQ(ListDir(program_), std::vector<std::string>{"vesk"}) << c.screen;
    EXPECT_TRUE(ListDir(tmp_).empty()) << c.screen;
  }
}

TEST_F(LogoTest, TmpAnsIsGoneWhenTheRunEndsWhileTheLogoIsDrawn) {
  for (const char* way_out : {"signal", "hang-up"}) {
    Terminal term(Make({"--silent"}, here_));
    // tmp.ans in the current folder is the sign that the logo is being drawn, so the run is cut
    // off at that point.
    ASSERT_TRUE(term.WaitFor([&] { return ListDir(here_) == std::vector<std::string>{"tmp.ans"}; }, 20000)) << way_out;
    if (std::string(way_out) == "signal") {
      term.Signal(SIGTERM);
    } else {
      term.Hangup();
    }
    // Any status from 0 up will do; this test is about the files left behind.
    EXPECT_GE(term.WaitExit(), 0) << way_out;
    EXPECT_TRUE(ListDir(here_).empty()) << way_out;
    EXPECT_EQ(ListDir(program_), std::vector<std::string>{"vesk"}) << way_out;
  }
}

// Runs `scenario` in a child process as an ordinary user (the superuser writes
// anywhere, so a read-only folder means nothing to it); answers its complaints.
std::string AsOrdinaryUser(const std::function<std::string()>& scenario) {
  // The child's complaint comes back through this pipe, since a failure recorded in the child
  // would not reach the parent's test results.
  int report[2];
  if (pipe(report) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    std::string complaint;
    // The group goes first: once the user id is given up, the process may no longer change its
    // group. A test not run by the superuser skips the change.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
      complaint = "cannot become an ordinary user";
    } else {
      complaint = scenario();
    }
    if (write(report[1], complaint.data(), complaint.size()) < 0) _exit(2);
    // _exit ends the child here, without running the parent's exit handlers or going on with the
    // tests.
    _exit(0);
  }
  // With this end still open in the parent, the read loop would never see the end of the pipe.
  close(report[1]);
  std::string complaint;
  char chunk[512];
  ssize_t got;
  while ((got = read(report[0], chunk, sizeof chunk)) > 0) complaint.append(chunk, static_cast<std::size_t>(got));
  close(report[0]);
  int status = 0;
  // Waited for only after the pipe is drained, so a long complaint cannot block the child in its
  // write. A crashed child may have written nothing, so the note added below keeps the answer from
  // being empty.
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) complaint += " (the scenario did not finish)";
  return complaint;
}

TEST_F(LogoTest, ReadOnlyProgramFolderRunsFromAPrivateFolder) {
  CopyExecutable(program_);
  // The executable must be in place before the folder loses its write permission, and Terminal is
  // told not to copy it again.
  chmod(program_.c_str(), 0555);
  Options options = Make({"--silent"}, program_);
  options.copy_executable = false;
  const std::string tmp = tmp_;
  const std::string program = program_;
  const std::string complaint = AsOrdinaryUser([&]() -> std::string {
    Terminal term(options);
    if (!CreditTyped(term)) return "no logo:\n" + term.ScreenText();
    if (!MenuShown(term)) return "no menu:\n" + term.ScreenText();
    const auto folders = ListDir(tmp);
    // rfind with position 0 matches only at the start of the name.
    if (folders.size() != 1 || folders[0].rfind("vesk-", 0) != 0) return "no private folder in " + tmp;
    struct stat info {};
    stat((tmp + "/" + folders[0]).c_str(), &info);
    if ((info.st_mode & 0777) != 0700) return "the private folder is not mode 0700";
    if (ListDir(tmp + "/" + folders[0]) != std::vector<std::string>{"menu1.ans"}) return "menu1.ans not in it";
    term.Type("x");
    if (term.WaitExit() != 0) return "no clean exit:\n" + term.ScreenText();
    if (!ListDir(tmp).empty()) return "the private folder is left behind";
    if (ListDir(program) != std::vector<std::string>{"vesk"}) return "the program's folder changed";
    return "";
  });
  EXPECT_EQ(complaint, "");
  // Reached even after a failed check, as that is an EXPECT; TearDown needs the write permission
  // to empty the folder.
  chmod(program_.c_str(), 0755);
}

TEST_F(LogoTest, TwoRunsFromOneFolderKeepApart) {
  Terminal first(Make({"--silent"}, program_));
  ASSERT_TRUE(MenuShown(first)) << first.ScreenText();
  EXPECT_EQ(ListDir(program_), (std::vector<std::string>{"menu1.ans", "vesk"}));

  Options second_options = Make({"--silent", "--ascii"}, program_);
  second_options.copy_executable = false;  // the first run's file is busy
  Terminal second(second_options);
  ASSERT_TRUE(CreditTyped(second)) << second.ScreenText();
  ASSERT_TRUE(MenuShown(second)) << second.ScreenText();
  const auto folders = ListDir(tmp_);
  // An ASSERT, because the next line reads folders[0].
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(ListDir(tmp_ + "/" + folders[0]), std::vector<std::string>{"menu1.ans"});
  EXPECT_EQ(ListDir(program_), (std::vector<std::string>{"menu1.ans", "vesk"}));

  second.Type("x");
  EXPECT_EQ(second.WaitExit(), 0);
  EXPECT_TRUE(ListDir(tmp_).empty());
  EXPECT_EQ(ListDir(program_), (std::vector<std::string>{"menu1.ans", "vesk"})) << "the first run's file stays";

  first.Type("x");
  EXPECT_EQ(first.WaitExit(), 0);
  EXPECT_EQ(ListDir(program_), std::vector<std::string>{"vesk"});
}

// A symbolic link at a scratch name is not the magazine's: it is neither
// followed nor removed, and the run puts that scratch file in its private folder.
TEST_F(LogoTest, SymbolicLinkAtAScratchNameIsLeftAloneAndTheRunGoesOn) {
  struct {
    const char* name;
    // Chooses where the link is planted: tmp.ans belongs to the current folder, the other two to
    // the program's.
    bool in_program_folder;
    std::vector<std::string> args;
  } cases[] = {
      {"tmp.ans", false, {"--silent"}},
      {"menu1.ans", true, {"--silent"}},
      {"bassmod.so", true, {}},
  };
  const std::string precious = root_ + "/precious.txt";
  for (const auto& c : cases) {
    WriteFile(precious, "the reader's own file");
    const std::string folder = c.in_program_folder ? program_ : here_;
    const std::string link = folder + "/" + c.name;
    ASSERT_EQ(symlink(precious.c_str(), link.c_str()), 0);
    Options options = Make(c.args, here_);
    options.env["SDL_AUDIODRIVER"] = "dummy";  // the music plays to no device, which leaves nothing behind
    Terminal term(options);
    ASSERT_TRUE(term.WaitFor(
        [&] {
          int col = 0, row = 0;
          return term.Find("e x i t", col, row);
        },
        20000))
        << c.name << "\n"
        << term.ScreenText();
    term.Type("x");
    EXPECT_EQ(term.WaitExit(20000), 0) << c.name << "\n" << term.ScreenText();
    EXPECT_TRUE(term.SettingsRestored()) << c.name;
    EXPECT_EQ(ReadFile(precious), "the reader's own file") << c.name;
    struct stat info {};
    // lstat looks at the link itself; stat would follow it to precious.txt and S_ISLNK would be
    // false.
    EXPECT_EQ(lstat(link.c_str(), &info), 0) << c.name;
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << c.name << ": the link stays as it was";
    // Removes the link and not its target, so that the folder listings below show only what the
    // run left and the next case starts with empty folders.
    unlink(link.c_str());
    EXPECT_TRUE(ListDir(here_).empty()) << c.name;
    EXPECT_EQ(ListDir(program_), std::vector<std::string>{"vesk"}) << c.name;
    // Names each leftover together with its contents, where a bare check for emptiness would only
    // say that something is there.
    for (const std::string& left : ListDir(tmp_))
      ADD_FAILURE() << c.name << ": left in the temporary folder: " << left << " holding "
                    << ::testing::PrintToString(ListDir(tmp_ + "/" + left));
  }
}

}  // namespace
