// Built-in screens on the console: a resource screen drawn through "tmp.ans"
// looks exactly like its source file drawn directly, the scratch file is gone
// afterwards, and the logo of each mode carries the typed credit on row 24.
#include "shell/logo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ansi/ansi_display.h"
#include "resource_fixture.h"
#include "screen_fixture.h"
#include "shell/resources.h"
#include "shell/scratch_files.h"
#include "shell/session.h"

using namespace resource_test;

namespace {

class BuiltInScreen : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    old_cwd_ = here;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    ASSERT_TRUE(session_.Scratch.Choose(dir_ + "/"));
  }
  void TearDown() override {
    RemoveAllScratchFiles();
    if (chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back";
    RemoveTree(dir_);
    ScreenFixture::TearDown();
  }

  // The screen that the source file gives when drawn directly on a cleared page.
  static TConsoleImageRec DrawnDirectly(const std::string& source) {
    SetAttribute(7);
    ClearConsole();
    DisplayAnsiFile(ShortStr(source), 10000);
    TConsoleImageRec image;
    SaveScreen(image);
    SetAttribute(0x0E);  // the drawing sets its own foreground first
    ClearConsole();
    return image;
  }

  // Differences between the screen now and `expected`, outside the cells `skip` names.
  template <typename Skip>
  static std::string Differences(const TConsoleImageRec& expected, Skip skip) {
    std::string report;
    for (int y = 1; y <= 25; ++y) {
      for (int x = 1; x <= 80; ++x) {
        if (skip(x, y)) continue;
        const TCharInfo& want = expected.Cells.Rows[y - 1].Cells[x - 1];
        if (CellChar(x, y) != want.Ch || CellAttr(x, y) != want.Attr) {
          report += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
          if (report.size() > 200) return report;
        }
      }
    }
    return report;
  }

  std::string dir_, old_cwd_;
  TSession session_;
};

TEST_F(BuiltInScreen, ResourceScreenLooksLikeItsSourceAndLeavesNoFile) {
  const auto sources = SourceResources();
  for (const char* name : {"LOGO", "HELP", "MENU_ASC"}) {
    if (!sources.count(name)) continue;
    const TConsoleImageRec expected = DrawnDirectly(sources.at(name));
    ShowResourceScreen(session_, name);
    EXPECT_EQ(Differences(expected, [](int, int) { return false; }), "") << name;
    EXPECT_TRUE(ListDir(dir_).empty()) << name << ": the scratch file is gone";
  }
}

TEST_F(BuiltInScreen, LogoOfEachModeWithTheCreditTyped) {
  const auto sources = SourceResources();
  for (const char* suffix : {"", "_asc"}) {
    const std::string name = std::string("LOGO") + (suffix[0] ? "_ASC" : "");
    if (!sources.count(name)) {
      ADD_FAILURE() << name << " is not in resources/";
      continue;
    }
    const TConsoleImageRec expected = DrawnDirectly(sources.at(name));
    session_.AsciiSuffix = suffix;
    Pauses().clear();
    ShowLogo(session_);

    const auto in_credit = [](int x, int y) { return y == 24 && x >= 3 && x <= 22; };
    EXPECT_EQ(Differences(expected, in_credit), "") << name;
    EXPECT_EQ(RowText(24, 3, 22), "ansi by Pallid/Qent!") << name;
    for (int x = 3; x <= 22; ++x) EXPECT_EQ(CellAttr(x, 24), 12) << name << " column " << x;
    // The credit's 20 characters glow in three steps of 20 ms each, after the logo's pauses.
    ASSERT_GE(Pauses().size(), 60u);
    EXPECT_EQ(std::vector<unsigned>(Pauses().end() - 60, Pauses().end()), std::vector<unsigned>(60, 20u));
    EXPECT_TRUE(ListDir(dir_).empty()) << name;
  }
}

}  // namespace
