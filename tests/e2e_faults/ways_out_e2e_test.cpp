// Every way a run can be cut off, in every place a reader can be: a hang-up of
// the terminal, a SIGTERM, the end of input on a standard input that is a pipe
// (a caller's connection closing, with no signal), and Ctrl-C, which the reader
// types to leave (raw mode keeps the terminal from turning it into a signal,
// so the magazine runs its exit sequence for it, as for X). The run ends with
// status 0, the terminal gets its settings back (where there is still a
// terminal), and no scratch file is left in any folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "fault_fixture.h"

using namespace faults;

namespace {

struct Place {
  const char* name;
  // Leads a fresh run to the place, typing with `type`; false when the place
  // did not show.
  bool (*reach)(Terminal& term, const Typist& type, const std::string& program_dir);
};

// The parameters of the last scroll region (DECSTBM) the run sent, "none" when
// it sent none; "" is the reset to the whole screen.
std::string LastScrollRegion(const std::string& output) {
  std::string last = "none";
  for (std::size_t at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 2)) {
    const std::size_t end = output.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && output[end] == 'r') last = output.substr(at + 2, end - at - 2);
  }
  return last;
}

bool HasTmpAns(const std::string& dir) {
  const auto names = ListDir(dir);
  return std::find(names.begin(), names.end(), "tmp.ans") != names.end();
}

const Place kPlaces[] = {
    {"LogoBeingDrawn",
     [](Terminal& term, const Typist&, const std::string& dir) {
       // The logo is drawn from tmp.ans, which exists only while it is drawn.
       return term.WaitFor([&] { return HasTmpAns(dir); }, 20000);
     }},
    {"MainMenu", [](Terminal& term, const Typist&, const std::string&) { return AtMainMenu(term); }},
    {"Catalogue",
     [](Terminal& term, const Typist& type, const std::string&) {
       if (!AtMainMenu(term)) return false;
       type(key::Down + key::Enter);
       return InCatalogue(term, text::FirstArticle);
     }},
    {"ArticleViewer",
     [](Terminal& term, const Typist& type, const std::string&) { return OpenFirstArticle(term, type); }},
    {"ViewerAfterALineDown",
     [](Terminal& term, const Typist& type, const std::string&) {
       // A line down scrolls the text by a scroll region on a UTF-8 terminal.
       if (!OpenFirstArticle(term, type)) return false;
       type(key::Down);
       return term.WaitQuiet();
     }},
    {"ViewerHelpWindow",
     [](Terminal& term, const Typist& type, const std::string&) {
       if (!OpenFirstArticle(term, type)) return false;
       type(key::F1);
       return Shows(term, text::ViewerHelp);
     }},
    {"SaveDialog",
     [](Terminal& term, const Typist& type, const std::string&) {
       if (!OpenFirstArticle(term, type) || !OpenSaveDialog(term, type)) return false;
       type("half a name");
       return Shows(term, "half a name");
     }},
    {"SaveQuestion",
     [](Terminal& term, const Typist& type, const std::string&) {
       if (!OpenFirstArticle(term, type) || !OpenSaveDialog(term, type)) return false;
       type("a name" + key::Enter);
       return term.WaitQuiet();  // the YES/NO choice waits
     }},
    {"TracksMenu",
     [](Terminal& term, const Typist& type, const std::string&) {
       if (!AtMainMenu(term)) return false;
       type("t");
       return term.WaitForFind(text::FirstTrack, 20000);  // its highlight waves: any case
     }},
    {"HelpScreen",
     [](Terminal& term, const Typist& type, const std::string&) {
       if (!AtMainMenu(term)) return false;
       type("h");
       return Shows(term, text::HelpScreen) && term.WaitQuiet();
     }},
};

enum class WayOut { Hangup, Terminate, EndOfInput, CtrlC };

void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }
const char* NameOf(WayOut way_out) {
  switch (way_out) {
    case WayOut::Hangup: return "HangUp";
    case WayOut::Terminate: return "Sigterm";
    case WayOut::EndOfInput: return "EndOfInput";
    case WayOut::CtrlC: return "CtrlC";
  }
  return "";
}
void PrintTo(WayOut way_out, std::ostream* out) { *out << NameOf(way_out); }

class WaysOutTest : public FaultTest, public ::testing::WithParamInterface<std::tuple<Place, WayOut>> {
 protected:
  void TearDown() override {
    if (keys_ >= 0) close(keys_);
    FaultTest::TearDown();
  }
  int keys_ = -1;  // the writing end of the run's standard input, when it is a pipe
};

TEST_P(WaysOutTest, EndsCleanly) {
  const auto& [place, way_out] = GetParam();
  Typist type;
  std::vector<std::string> kept;
  if (way_out == WayOut::EndOfInput) {
    const std::string pipe = outside_ + "/keys";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    Options options = Make();
    InstallBehind("<'" + pipe + "'");
    options.copy_executable = false;
    Start(options);
    keys_ = open(pipe.c_str(), O_WRONLY);  // waits for the run to open its end
    ASSERT_GE(keys_, 0);
    unlink(pipe.c_str());
    type = [this](const std::string& keys) {
      ASSERT_EQ(write(keys_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    };
    kept = {"vesk.bin"};
  } else {
    Start();
    type = TypeOn(term());
  }
  Terminal& run = term();
  ASSERT_TRUE(place.reach(run, type, program_)) << place.name << "\n" << run.ScreenText();
  // Menus animate their bars while they wait: give the place a moment to settle.
  run.Pump(200);
  switch (way_out) {
    case WayOut::Hangup: run.Hangup(); break;
    case WayOut::Terminate: run.Signal(SIGTERM); break;
    case WayOut::EndOfInput:
      close(keys_);
      keys_ = -1;
      break;
    case WayOut::CtrlC: type("\x03"); break;
  }
  EXPECT_EQ(run.WaitExit(15000), 0) << place.name << "\n" << run.ScreenText();
  if (way_out != WayOut::Hangup) {
    // A hung-up terminal has no settings left to put back; the others have,
    // and they show the farewell.
    EXPECT_TRUE(run.SettingsRestored()) << place.name;
    EXPECT_TRUE(run.ScreenHas(text::Banner)) << place.name << "\n" << run.ScreenText();
    // The terminal is left scrolling as a whole, whatever the page did.
    EXPECT_EQ(LastScrollRegion(run.Output()), "") << place.name;
  }
  ExpectNothingLeft(kept);
}

INSTANTIATE_TEST_SUITE_P(
    EveryPlace, WaysOutTest,
    ::testing::Combine(::testing::ValuesIn(kPlaces),
                       ::testing::Values(WayOut::Hangup, WayOut::Terminate, WayOut::EndOfInput, WayOut::CtrlC)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + NameOf(std::get<1>(info.param)); });

}  // namespace
