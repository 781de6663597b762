// scripts/install-deps.sh on a machine where every package is missing, with
// stand-ins for dpkg-query, apt-get and sudo on a PATH of their own: as root it
// installs, as a user with sudo it installs through sudo, and as a user
// without sudo it prints the line to run as root and exits with status 1
// without trying.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "process.h"

using packaging::Describe;
using packaging::RunOptions;
using packaging::RunProgram;

namespace {

// One number serves as both user and group id when RunScript drops root's rights.
constexpr const char* kNobody = "65534";

void WriteScript(const std::string& path, const std::string& body) {
  e2e::WriteFile(path, "#!/bin/bash\n" + body);
  chmod(path.c_str(), 0755);
}

// Searches the test's own PATH, because RunProgram without options keeps the test's environment. A
// name that is not found gives an empty string.
std::string Which(const std::string& name) {
  const auto result = RunProgram({"/bin/sh", "-c", "command -v " + name});
  std::string path = result.out;
  while (!path.empty() && path.back() == '\n') path.pop_back();
  return path;
}

class InstallDepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = e2e::MakeTempDir("deps");
    chmod(dir_.c_str(), 0755);  // the unprivileged runs read it too
    bin_ = dir_ + "/bin";
    std::filesystem::create_directory(bin_);
    chmod(bin_.c_str(), 0755);
    // bin_ is the script's whole PATH, so these two links are the only real tools it finds by
    // name. There is no sudo until GiveSudo adds one.
    for (const char* tool : {"id", "grep"}) std::filesystem::create_symlink(Which(tool), bin_ + "/" + tool);
    // Nothing is installed.
    WriteScript(bin_ + "/dpkg-query", "exit 1\n");
    // Each call appends one line with its arguments, such as "apt-get update", so the log also
    // keeps the order of the calls.
    WriteScript(bin_ + "/apt-get", "echo \"apt-get $*\" >> \"$LOG\"\n");
    log_ = dir_ + "/log";
    e2e::WriteFile(log_, "");
    chmod(log_.c_str(), 0666);
    script_ = dir_ + "/install-deps.sh";
    std::filesystem::copy_file(std::string(VESK_SOURCE_DIR) + "/scripts/install-deps.sh", script_);
    chmod(script_.c_str(), 0755);
  }
  void TearDown() override { e2e::RemoveTree(dir_); }

  void GiveSudo() { WriteScript(bin_ + "/sudo", "echo \"sudo $*\" >> \"$LOG\"\nexec \"$@\"\n"); }

  // Runs the script with `mode`, as root or as an unprivileged user.
  packaging::RunResult RunScript(bool as_root, const std::string& mode = "test") {
    std::vector<std::string> argv = {Which("bash"), script_, mode};
    // Rights are dropped only when the test itself is root; otherwise it is already unprivileged.
    // Nothing here raises rights, so callers check geteuid() before they pass true.
    if (!as_root && geteuid() == 0)
      argv.insert(argv.begin(), {Which("setpriv"), std::string("--reuid=") + kNobody, std::string("--regid=") + kNobody,
                                 "--clear-groups"});
    RunOptions options;
    options.cwd = dir_;
    options.clean_env = true;
    options.env = {{"PATH", bin_}, {"LOG", log_}, {"HOME", dir_}};
    // Kept so that a failing test can show the full command through Describe.
    last_ = argv;
    return RunProgram(argv, options);
  }
  std::string Log() const { return e2e::ReadFile(log_); }

  std::string dir_, bin_, log_, script_;
  std::vector<std::string> last_;
};

// The packages of an "apt-get install" line after its options.
std::string PackagesOf(const std::string& line) {
  // Only the first marker counts, and the text ends at its line's end or at the end of input.
  // "apt-get install -y --no-install-recommends cmake file" gives "cmake file"; without the marker
  // the result is empty.
  const std::string marker = "--no-install-recommends ";
  const auto at = line.find(marker);
  if (at == std::string::npos) return std::string();
  const auto end = line.find('\n', at);
  return line.substr(at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size());
}

}  // namespace

TEST_F(InstallDepsTest, WithoutRootAndWithoutSudoPrintsTheLineToRunAndFails) {
  const auto result = RunScript(false);
  EXPECT_EQ(result.status, 1) << Describe(last_, result);
  EXPECT_EQ(Log(), "") << "apt-get must not be tried";
  // The line feed and two spaces require the advice to be an indented line of its own.
  const auto at = result.err.find("\n  apt-get install -y --no-install-recommends ");
  ASSERT_NE(at, std::string::npos) << Describe(last_, result);
  const std::string packages = PackagesOf(result.err.substr(at));
  // Spaces around both sides make only whole names match: "cmake" is not found in "cmake-data".
  for (const char* package : {"build-essential", "cmake", "libopenmpt-dev", "libsdl2-dev", "dpkg-dev", "file",
                              "libgtest-dev", "libvterm-dev", "groff-base"})
    EXPECT_NE((" " + packages + " ").find(std::string(" ") + package + " "), std::string::npos) << package;
}

TEST_F(InstallDepsTest, WithSudoInstallsExactlyWhatTheAdviceNames) {
  // This run has to come before GiveSudo, since the script prints its advice only while it finds
  // no sudo.
  const std::string advice = PackagesOf(RunScript(false).err);
  ASSERT_FALSE(advice.empty());
  GiveSudo();
  const auto result = RunScript(false);
  EXPECT_EQ(result.status, 0) << Describe(last_, result);
  const std::string log = Log();
  EXPECT_NE(log.find("sudo apt-get update"), std::string::npos) << log;
  EXPECT_NE(log.find("sudo apt-get install"), std::string::npos) << log;
  EXPECT_EQ(PackagesOf(log.substr(log.find("apt-get install"))), advice) << log;
}

TEST_F(InstallDepsTest, AsRootRunsAptGetItself) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string advice = PackagesOf(RunScript(false, "run").err);
  ASSERT_NE((" " + advice + " ").find(" libopenmpt-dev "), std::string::npos) << advice;
  const auto result = RunScript(true, "run");
  EXPECT_EQ(result.status, 0) << Describe(last_, result);
  const std::string log = Log();
  EXPECT_EQ(log.find("sudo"), std::string::npos) << log;
  // rfind from position 0 matches only at the start, so the update must be the first call logged.
  EXPECT_EQ(log.rfind("apt-get update", 0), 0u) << log;
  EXPECT_EQ(PackagesOf(log.substr(log.find("apt-get install"))), advice) << log;
}

TEST_F(InstallDepsTest, NothingMissingMeansNothingRun) {
  WriteScript(bin_ + "/dpkg-query", "printf 'install ok installed'\n");
  for (const bool as_root : {true, false}) {
    if (as_root && geteuid() != 0) continue;
    const auto result = RunScript(as_root);
    EXPECT_EQ(result.status, 0) << Describe(last_, result);
    EXPECT_EQ(result.out + result.err, "") << Describe(last_, result);
  }
  EXPECT_EQ(Log(), "");
}
