// The fault sessions' folders, screens and ways in.
#include "fault_fixture.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fstream>
#include <sstream>

#include "widgets/save_as_text.h"

namespace faults {

std::string ResourceDir() { return VESK_RESOURCE_DIR; }

// Runs SaveAsText inside the test process on a temporary folder, which is removed whether or not
// it worked. A failed save gives an empty string.
std::string ExpectedSave(const std::string& resource_file) {
  const std::string dir = e2e::MakeTempDir("expected");
  const std::string target = dir + "/saved.txt";
  std::string bytes;
  if (SaveAsText(ShortStr(resource_file), ShortStr(target))) bytes = ReadFile(target);
  e2e::RemoveTree(dir);
  return bytes;
}

// The text must also stand at column 53 of row 14. A larger window moves the page towards its
// middle, so this holds only for the window size with that layout.
bool AtMainMenu(Terminal& term, int timeout_ms) {
  return term.WaitFor(
      [&] {
        int col = 0, row = 0;
        return term.Find("e x i t", col, row) && col == 53 && row == 14;
      },
      timeout_ms);
}

// The line must begin at column 18 within rows 14 to 20, so the same words elsewhere on the screen
// don't count.
bool InCatalogue(Terminal& term, const std::string& line, int timeout_ms) {
  return term.WaitFor(
      [&] {
        int col = 0, row = 0;
        return term.Find(line, col, row) && col == 18 && row >= 14 && row <= 20;
      },
      timeout_ms);
}

bool Shows(Terminal& term, const std::string& exact, int timeout_ms) { return term.WaitForText(exact, timeout_ms); }

std::string Unwrapped(Terminal& term) {
  std::string shown = term.ScreenText();
  std::erase(shown, '\n');
  return shown;
}

std::string PrivateMounts() {
  if (geteuid() != 0) return "not the superuser";
  // The namespace must come first, or the next call would change the mounts of the whole system.
  // Making them private then stops later mounts from spreading back out of the copy.
  if (unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + strerror(errno);
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("mounts cannot be made private: ") + strerror(errno);
  return "";
}

// The function holds a reference, so it must not be used after its Terminal is replaced or
// destroyed.
Typist TypeOn(Terminal& term) {
  return [&term](const std::string& keys) { term.Type(keys); };
}

// Each key waits for the screen that takes it, and the first screen that fails to appear ends the
// sequence. The final WaitQuiet lets the viewer finish drawing after its title shows.
bool OpenFirstArticle(Terminal& term, const Typist& type) {
  if (!AtMainMenu(term)) return false;
  type(key::Down + key::Enter);
  if (!InCatalogue(term, text::FirstArticle)) return false;
  type(key::Enter);
  if (!Shows(term, text::FirstArticleTitle)) return false;
  return term.WaitQuiet();
}

bool OpenSaveDialog(Terminal& term, const Typist& type) {
  type(key::CtrlS);
  if (!Shows(term, text::SavePrompt)) return false;
  return term.WaitQuiet();
}

void FaultTest::SetUp() {
  root_ = e2e::MakeTempDir("fault");
  program_ = root_ + "/program";
  here_ = root_ + "/here";
  tmp_ = root_ + "/tmp";
  outside_ = root_ + "/outside";
  for (const std::string& dir : {program_, here_, tmp_, outside_}) ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;
}

void FaultTest::TearDown() {
  // The session goes before the folders it runs in.
  term_.reset();
  e2e::RemoveTree(root_);
}

Options FaultTest::Make(std::vector<std::string> args, const std::string& cwd) const {
  Options options;
  options.program_dir = program_;
  options.cwd = cwd;
  options.args = std::move(args);
  options.env["TMPDIR"] = tmp_;
  return options;
}

Terminal& FaultTest::Start(const Options& options) {
  // The new Terminal is built before the old one is destroyed, and references from earlier calls
  // to Start end here.
  term_ = std::make_unique<Terminal>(options);
  return *term_;
}

void FaultTest::InstallExecutable() const {
  WriteFile(program_ + "/vesk", ReadFile(e2e::VeskExecutable()));
  chmod((program_ + "/vesk").c_str(), 0755);
}

void FaultTest::InstallBehind(const std::string& redirections) const {
  WriteFile(program_ + "/vesk.bin", ReadFile(e2e::VeskExecutable()));
  chmod((program_ + "/vesk.bin").c_str(), 0755);
  // The shell sets $0 to the script's path, so "$0.bin" names the program beside it. With exec the
  // program takes the shell's place, and its exit status is the one the test sees. The
  // redirections are pasted in as shell text.
  WriteFile(program_ + "/vesk", "#!/bin/sh\nexec \"$0.bin\" \"$@\" " + redirections + "\n");
  chmod((program_ + "/vesk").c_str(), 0755);
}

void FaultTest::ExpectNothingLeft(const std::vector<std::string>& kept) const {
  std::vector<std::string> expected = kept;
  // The name is added here, so `kept` must not list it again; after InstallBehind it has to list
  // "vesk.bin".
  expected.push_back("vesk");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListDir(program_), expected) << "the program's folder";
  EXPECT_EQ(ListDir(here_), std::vector<std::string>{}) << "the current folder";
  EXPECT_EQ(ListDir(tmp_), std::vector<std::string>{}) << "the temporary folder";
  // Only the names at this level are compared; what a test puts into "outside" is not checked.
  EXPECT_EQ(ListDir(root_), (std::vector<std::string>{"here", "outside", "program", "tmp"}))
      << "beside the program's folder";
}

}  // namespace faults
