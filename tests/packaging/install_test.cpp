// `cmake --install` and the Debian package: the program, the manual page, the
// guide and the systemd units in their places, the package's control data with
// the run-time packages of the program and of its music player, and an
// installed program that runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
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

const std::string kSource = VESK_SOURCE_DIR;

// The systemd units that the source ships, if any.
std::vector<std::string> SystemdUnits() {
  std::vector<std::string> units;
  for (const auto& name : e2e::ListDir(kSource + "/contrib/systemd")) {
    if (name.ends_with(".socket") || name.ends_with(".service")) units.push_back(name);
  }
  return units;
}

std::string Decompressed(const std::string& gz_path) {
  const auto result = RunProgram({"gzip", "-dc", gz_path});
  return result.status == 0 ? result.out : std::string();
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) == 0111;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What an installation whose files are under `root` must hold; `run_prefix` is
// where they are once installed (the same folder, or /usr for the package).
void ExpectInstalledTree(const std::string& root, const std::string& run_prefix) {
  EXPECT_TRUE(IsExecutableFile(root + "/bin/vesk"));
  EXPECT_EQ(Decompressed(root + "/share/man/man1/vesk.1.gz"), e2e::ReadFile(VESK_MANUAL_PAGE));
  EXPECT_EQ(e2e::ReadFile(root + "/share/doc/vesk/README.md"), e2e::ReadFile(kSource + "/README.md"));
  // The picture the guide shows, where its link points.
  EXPECT_EQ(e2e::ReadFile(root + "/share/doc/vesk/docs/main-menu.png"), e2e::ReadFile(kSource + "/docs/main-menu.png"));
  // The units as shipped, but starting the program where this installation
  // put it.
  for (const auto& unit : SystemdUnits()) {
    const auto installed = Lines(e2e::ReadFile(root + "/lib/systemd/system/" + unit));
    const auto shipped = Lines(e2e::ReadFile(kSource + "/contrib/systemd/" + unit));
    ASSERT_EQ(installed.size(), shipped.size()) << unit;
    for (std::size_t i = 0; i < shipped.size(); ++i) {
      if (shipped[i].rfind("ExecStart=", 0) == 0) {
        const std::string program = "ExecStart=" + run_prefix + "/bin/vesk";
        EXPECT_EQ(installed[i].substr(0, program.size() + 1), program + " ") << unit << ": " << installed[i];
        EXPECT_EQ(installed[i].substr(program.size()), shipped[i].substr(shipped[i].find(' '))) << unit;
      } else {
        EXPECT_EQ(installed[i], shipped[i]) << unit;
      }
    }
  }

  const std::vector<std::string> argv = {root + "/bin/vesk", "--version"};
  const auto result = RunProgram(argv);
  EXPECT_EQ(result.status, 0) << Describe(argv, result);
  EXPECT_EQ(result.out, std::string("vesk ") + VESK_PROJECT_VERSION + "\n") << Describe(argv, result);
}

// The package is made once, from the build folder, into a folder of its own.
class PackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    out_dir_ = e2e::MakeTempDir("package");
    const std::vector<std::string> argv = {VESK_CPACK, "-G", "DEB", "-B", out_dir_};
    RunOptions options;
    options.cwd = VESK_BUILD_DIR;
    options.timeout_ms = 280000;
    made_ = RunProgram(argv, options);
    made_text_ = Describe(argv, made_);
    for (const auto& name : e2e::ListDir(out_dir_))
      if (name.ends_with(".deb")) deb_ = out_dir_ + "/" + name;
  }
  static void TearDownTestSuite() { e2e::RemoveTree(out_dir_); }
  void SetUp() override {
    ASSERT_EQ(made_.status, 0) << made_text_;
    ASSERT_FALSE(deb_.empty()) << made_text_;
  }
  static std::string Field(const std::string& name) {
    const auto result = RunProgram({"dpkg-deb", "--field", deb_, name});
    std::string value = result.out;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  static inline std::string out_dir_;
  static inline std::string deb_;
  static inline packaging::RunResult made_;
  static inline std::string made_text_;
};

}  // namespace

TEST(InstallTest, PutsEachFileInItsPlaceUnderThePrefix) {
  const std::string prefix = e2e::MakeTempDir("install");
  const std::vector<std::string> argv = {VESK_CMAKE, "--install", VESK_BUILD_DIR, "--prefix", prefix};
  const auto result = RunProgram(argv);
  ASSERT_EQ(result.status, 0) << Describe(argv, result);
  ExpectInstalledTree(prefix, prefix);
  e2e::RemoveTree(prefix);
}

TEST_F(PackageTest, IsNamedAfterTheMagazineAndItsVersion) {
  EXPECT_EQ(std::filesystem::path(deb_).filename().string().rfind(std::string("vesk_") + VESK_PROJECT_VERSION + "_", 0),
            0u)
      << deb_;
  EXPECT_EQ(Field("Package"), "vesk");
  EXPECT_EQ(Field("Version"), VESK_PROJECT_VERSION);
  EXPECT_EQ(Field("Section"), "games");
  EXPECT_NE(Field("Maintainer").find('@'), std::string::npos) << Field("Maintainer");
  EXPECT_EQ(Field("Description").rfind("electronic magazine for the text terminal", 0), 0u) << Field("Description");
}

TEST_F(PackageTest, InfoListsTheRunTimePackagesOfTheProgramAndOfItsPlayer) {
  const std::vector<std::string> argv = {"dpkg-deb", "-I", deb_};
  const auto info = RunProgram(argv);
  ASSERT_EQ(info.status, 0) << Describe(argv, info);
  const auto depends_at = info.out.find("\n Depends: ");
  ASSERT_NE(depends_at, std::string::npos) << info.out;
  const std::string depends = info.out.substr(depends_at + 11, info.out.find('\n', depends_at + 1) - depends_at - 11);

  // Each entry once: "name (>= version)".
  std::vector<std::string> names;
  std::istringstream entries(depends);
  for (std::string entry; std::getline(entries, entry, ',');) {
    entry.erase(0, entry.find_first_not_of(' '));
    names.push_back(entry.substr(0, entry.find(' ')));
  }
  for (const char* needed : {"libopenmpt0", "libsdl2-2.0-0", "libc6", "libstdc++6"})
    EXPECT_EQ(std::count(names.begin(), names.end(), needed), 1) << needed << " in: " << depends;
}

TEST_F(PackageTest, HoldsTheProgramTheManualAndTheGuideAndTheProgramRuns) {
  const std::string root = e2e::MakeTempDir("unpacked");
  const std::vector<std::string> argv = {"dpkg-deb", "-x", deb_, root};
  const auto result = RunProgram(argv);
  ASSERT_EQ(result.status, 0) << Describe(argv, result);
  ExpectInstalledTree(root + "/usr", "/usr");
  // Nothing outside /usr, and no build or scratch leftovers.
  EXPECT_EQ(e2e::ListDir(root), std::vector<std::string>{"usr"});
  e2e::RemoveTree(root);
}
