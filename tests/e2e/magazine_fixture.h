// A reader's session with the whole magazine: start it silent on the 80x25
// terminal, wait for the main menu, move around with real keys.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {

// Keys as the terminal sends them.
namespace key {
inline const std::string Up = "\x1b[A";
inline const std::string Down = "\x1b[B";
inline const std::string Right = "\x1b[C";
inline const std::string Left = "\x1b[D";
inline const std::string PgDn = "\x1b[6~";
inline const std::string End = "\x1b[F";
inline const std::string F1 = "\x1bOP";
inline const std::string Esc = "\x1b";
inline const std::string Enter = "\r";
inline const std::string CtrlS = "\x13";
}  // namespace key

// The folder of the content.
std::string ResourceDir();
// The cells of the "!" marks of a header screen, as the magazine's own
// interpreter draws it.
struct Mark {
  int x, y;
};
std::vector<Mark> HeaderMarks(const std::string& screen_file);

class MagazineTest : public ::testing::Test {
 public:
  Terminal& term() { return *term_; }

 protected:
  void SetUp() override { dir_ = MakeTempDir("mag"); }
  void TearDown() override {
    term_.reset();
    RemoveTree(dir_);
  }
  Terminal& Start(std::vector<std::string> args = {"--silent", "--utf8"}) {
    Options options;
    options.program_dir = dir_;
    options.args = std::move(args);
    term_ = std::make_unique<Terminal>(options);
    return *term_;
  }
  // Waits for the main menu with the given entry highlighted.
  bool AtMainMenu(int highlighted = -1, int timeout_ms = 20000);
  // From the start: the articles catalogue, then its first article, "da news".
  bool OpenTheNews();
  // The main menu entry `index` is drawn highlighted (white on black).
  bool MenuHighlighted(int index) const;
  void Type(const std::string& keys) { term_->Type(keys); }
  bool Wait(const std::string& text, int timeout_ms = 15000) { return term_->WaitForFind(text, timeout_ms); }
  std::vector<std::string> Left() const { return ListDir(dir_); }

  std::string dir_;
  std::unique_ptr<Terminal> term_;
};

}  // namespace e2e
