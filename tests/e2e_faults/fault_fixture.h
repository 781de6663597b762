// Shared ground of the fault sessions: each run of the real vesk gets a folder
// tree of its own (the program's folder, a current folder and a temporary folder
// handed to it as TMPDIR), so that a test can tell exactly what a run left
// behind; and the keys and screens that lead a reader to each place.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"

namespace faults {

using e2e::ListDir;
using e2e::Options;
using e2e::Terminal;

// Keys as the terminal sends them.
namespace key {
inline const std::string Down = "\x1b[B";
inline const std::string End = "\x1b[4~";
inline const std::string F1 = "\x1bOP";
inline const std::string Esc = "\x1b";
inline const std::string Enter = "\r";
inline const std::string CtrlS = "\x13";
}  // namespace key

// Exact texts of the screens a session waits for.
namespace text {
inline const std::string Credit = "ansi by Pallid/Qent!";
inline const std::string FirstArticle = "da news";  // articles catalogue
inline const std::string FirstArticleTitle = "news from the scene";
inline const std::string ViewerHelp = "Save file to disk";
inline const std::string SavePrompt = "Enter Filename:";
inline const std::string FirstTrack = "blinded monarch";  // tracks menu
inline const std::string HelpScreen = "keys of the magazine";
inline const std::string Banner = ">  VESK emag.";
}  // namespace text

// The folder of the content.
std::string ResourceDir();
using e2e::ReadFile;
using e2e::WriteFile;
// The plain text that saving `resource_file` from the viewer must produce.
std::string ExpectedSave(const std::string& resource_file);

// Screens of a session.
bool AtMainMenu(Terminal& term, int timeout_ms = 20000);
bool InCatalogue(Terminal& term, const std::string& line, int timeout_ms = 20000);
bool Shows(Terminal& term, const std::string& exact, int timeout_ms = 20000);
// The whole screen as one string, rows joined, so that a line longer than the
// terminal is wide can be found across its wrap.
std::string Unwrapped(Terminal& term);

// Answers an empty text when this process may mount privately (a mount
// namespace of its own, so that its mounts vanish with it), else why not.
std::string PrivateMounts();

// Where a session's keys go: the terminal, or a pipe on the run's standard input.
using Typist = std::function<void(const std::string&)>;
Typist TypeOn(Terminal& term);

// Ways into the magazine, each from the main menu.
bool OpenFirstArticle(Terminal& term, const Typist& type);  // articles catalogue, first entry, viewer drawn
bool OpenSaveDialog(Terminal& term, const Typist& type);    // from the viewer
inline bool OpenFirstArticle(Terminal& term) { return OpenFirstArticle(term, TypeOn(term)); }
inline bool OpenSaveDialog(Terminal& term) { return OpenSaveDialog(term, TypeOn(term)); }

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A run from the program's folder with its own TMPDIR; `cwd` empty means the
  // program's folder.
  Options Make(std::vector<std::string> args = {"--silent", "--utf8"}, const std::string& cwd = "") const;
  Terminal& Start(const Options& options);
  Terminal& Start() { return Start(Make()); }
  Terminal& term() { return *term_; }

  // Copies vesk into the program's folder (for runs that must not copy it
  // themselves).
  void InstallExecutable() const;
  // Installs vesk as "vesk.bin" behind a shell script "vesk" that starts it
  // with the given redirections of its standard streams, so that a run on the
  // terminal can have a file or a pipe for standard input or output.
  void InstallBehind(const std::string& redirections) const;
  // After a run: the program's folder holds vesk and `kept` alone, the current
  // folder and the temporary folder nothing.
  void ExpectNothingLeft(const std::vector<std::string>& kept = {}) const;

  std::string root_;     // holds the four folders below and nothing else
  std::string program_;  // where vesk lives
  std::string here_;     // a current folder apart from the program's
  std::string tmp_;      // the run's TMPDIR
  std::string outside_;  // the test's own files (captured output, pipes)
  std::unique_ptr<Terminal> term_;
};

}  // namespace faults
