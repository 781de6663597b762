// The version line and the help text as scripts, pagers and terminals get
// them: one plain line or plain text, the right status, nothing on standard
// error, no file written and no terminal touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "process.h"

using packaging::Describe;
using packaging::RunOptions;
using packaging::RunProgram;

namespace {

const std::string kVersionLine = std::string("vesk ") + VESK_PROJECT_VERSION + "\n";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A copy of vesk in a folder of its own, started from there, so that any file
// it wrote would show.
class PlainOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = e2e::MakeTempDir("plain");
    std::filesystem::copy_file(e2e::VeskExecutable(), Vesk());
  }
  void TearDown() override { e2e::RemoveTree(dir_); }
  std::string Vesk() const { return dir_ + "/vesk"; }
  std::vector<std::string> Command(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {Vesk()};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
  RunOptions Here() const {
    RunOptions options;
    options.cwd = dir_;
    return options;
  }
  std::vector<std::string> Left() const { return e2e::ListDir(dir_); }

  std::string dir_;
};

}  // namespace

TEST_F(PlainOutputTest, VersionIsOneLineIntoAPipe) {
  const std::vector<std::vector<std::string>> cases = {{"--version"},           {"-V"},
                                                       {"--VERSION"},           {"--silent", "--ascii", "--version"},
                                                       {"--version", "--help"}, {"--cp437", "-V", "--silent"}};
  for (const auto& args : cases) {
    const auto argv = Command(args);
    const auto result = RunProgram(argv, Here());
    EXPECT_EQ(result.status, 0) << Describe(argv, result);
    EXPECT_EQ(result.out, kVersionLine) << Describe(argv, result);
    EXPECT_EQ(result.err, "") << Describe(argv, result);
    EXPECT_EQ(Left(), std::vector<std::string>{"vesk"}) << Describe(argv, result);
  }
}

TEST_F(PlainOutputTest, VersionOnATerminalWritesTheLineAloneAndLeavesItsSettings) {
  for (const char* word : {"--version", "-V"}) {
    e2e::Options options;
    options.program_dir = dir_;
    options.args = {word};
    options.copy_executable = false;
    e2e::Terminal term(options);
    ASSERT_EQ(term.WaitExit(), 0) << word;
    // The pseudo-terminal turns the line feed into CR LF; nothing else came,
    // neither screen codes nor a question to the terminal.
    EXPECT_EQ(term.Output(), std::string("vesk ") + VESK_PROJECT_VERSION + "\r\n") << word;
    EXPECT_TRUE(term.SettingsRestored()) << word;
    EXPECT_EQ(Left(), std::vector<std::string>{"vesk"}) << word;
  }
}

TEST_F(PlainOutputTest, AnOutputThatRefusesTheTextGivesStatusOneAndAReason) {
  for (const char* word : {"--version", "--help"}) {
    RunOptions options = Here();
    options.stdout_path = "/dev/full";
    const auto argv = Command({word});
    const auto result = RunProgram(argv, options);
    EXPECT_EQ(result.status, 1) << Describe(argv, result);
    EXPECT_EQ(result.err.rfind("vesk: standard output: ", 0), 0u) << Describe(argv, result);
    EXPECT_EQ(Lines(result.err).size(), 1u) << Describe(argv, result);
  }
}

TEST_F(PlainOutputTest, HelpIntoAPipeOrAFileIsPlainText) {
  const std::string file = dir_ + "/help.txt";
  for (const bool into_file : {false, true}) {
    for (const char* word : {"--help", "-h", "/h", "help", "--HELP"}) {
      RunOptions options = Here();
      if (into_file) options.stdout_path = file;
      const auto argv = Command({"--silent", word, "--version"});
      const auto result = RunProgram(argv, options);
      const std::string text = into_file ? e2e::ReadFile(file) : result.out;
      const std::string context = Describe(argv, result) + (into_file ? "(into a file)" : "(into a pipe)");
      EXPECT_EQ(result.status, 0) << context;
      EXPECT_EQ(result.err, "") << context;
      EXPECT_EQ(text.find('\x1b'), std::string::npos) << context;
      // No character-set switch (SO, SI) and no other control byte but the line ends.
      for (const char byte : text) EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7f)) << context;

      const auto lines = Lines(text);
      ASSERT_GE(lines.size(), 10u) << context;
      EXPECT_EQ(lines[0], std::string("[]  v e s k   m a g a z i n e   ") + VESK_PROJECT_VERSION) << context;
      EXPECT_NE(text.find("  --version, -V "), std::string::npos) << context;
      // Every line fits an 80-column terminal without wrapping, and in a
      // 24-row window the first line is still there under the shell's prompt.
      EXPECT_LE(lines.size(), 23u) << context;
      for (const auto& line : lines) EXPECT_LE(line.size(), 79u) << line;
      const std::vector<std::string> expected =
          into_file ? std::vector<std::string>{"help.txt", "vesk"} : std::vector<std::string>{"vesk"};
      EXPECT_EQ(Left(), expected) << context;
    }
  }
}

TEST_F(PlainOutputTest, HelpNamesTheKeysOfTheMenusAndOfTheViewerAfterTheSwitches) {
  const auto argv = Command({"--help"});
  const auto result = RunProgram(argv, Here());
  ASSERT_EQ(result.status, 0) << Describe(argv, result);
  const std::string& text = result.out;
  const auto last_switch = text.rfind("\n  --");
  const auto menus = text.find("\n  in menus ");
  const auto article = text.find("\n  in articles");
  ASSERT_NE(last_switch, std::string::npos) << text;
  ASSERT_NE(menus, std::string::npos) << text;
  ASSERT_NE(article, std::string::npos) << text;
  EXPECT_LT(last_switch, menus) << text;
  EXPECT_LT(menus, article) << text;
  for (const char* key : {"enter", "esc", "pgup", "x quits", "t tracks", "p music", "h help", "a ansi", "ctrl-s",
                          "f1 help", "n next page"})
    EXPECT_NE(text.find(key), std::string::npos) << key;
}
