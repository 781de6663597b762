// A hang-up of the terminal or a SIGTERM in every place a reader can be: the
// run ends with status 0, the terminal gets its settings back (where there is
// still a terminal), and no scratch file is left in any folder.
#include <signal.h>

#include <algorithm>
#include <string>

#include "fault_fixture.h"

using namespace faults;

namespace {

struct Place {
  const char* name;
  // Leads a fresh run to the place; false when the place did not show.
  bool (*reach)(Terminal& term, const std::string& program_dir);
};

bool HasTmpAns(const std::string& dir) {
  const auto names = ListDir(dir);
  return std::find(names.begin(), names.end(), "tmp.ans") != names.end();
}

const Place kPlaces[] = {
    {"LogoBeingDrawn",
     [](Terminal& term, const std::string& dir) {
       // The logo is drawn from tmp.ans, which exists only while it is drawn.
       return term.WaitFor([&] { return HasTmpAns(dir); }, 20000);
     }},
    {"MainMenu", [](Terminal& term, const std::string&) { return AtMainMenu(term); }},
    {"Catalogue",
     [](Terminal& term, const std::string&) {
       if (!AtMainMenu(term)) return false;
       term.Type(key::Down + key::Enter);
       return InCatalogue(term, text::FirstArticle);
     }},
    {"ArticleViewer", [](Terminal& term, const std::string&) { return OpenFirstArticle(term); }},
    {"ViewerHelpWindow",
     [](Terminal& term, const std::string&) {
       if (!OpenFirstArticle(term)) return false;
       term.Type(key::F1);
       return Shows(term, text::ViewerHelp);
     }},
    {"SaveDialog",
     [](Terminal& term, const std::string&) {
       if (!OpenFirstArticle(term) || !OpenSaveDialog(term)) return false;
       term.Type("half a name");
       return Shows(term, "half a name");
     }},
    {"TracksMenu",
     [](Terminal& term, const std::string&) {
       if (!AtMainMenu(term)) return false;
       term.Type("t");
       return term.WaitForFind(text::FirstTrack, 20000);  // its highlight waves: any case
     }},
    {"HelpScreen",
     [](Terminal& term, const std::string&) {
       if (!AtMainMenu(term)) return false;
       term.Type("h");
       return Shows(term, text::HelpScreen) && term.WaitQuiet();
     }},
};

enum class WayOut { Hangup, Terminate };

void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }
void PrintTo(WayOut way_out, std::ostream* out) { *out << (way_out == WayOut::Hangup ? "hang-up" : "SIGTERM"); }

class WaysOutTest : public FaultTest, public ::testing::WithParamInterface<std::tuple<Place, WayOut>> {};

TEST_P(WaysOutTest, EndsCleanly) {
  const auto& [place, way_out] = GetParam();
  Terminal& run = Start();
  ASSERT_TRUE(place.reach(run, program_)) << place.name << "\n" << run.ScreenText();
  // Menus animate their bars while they wait: give the place a moment to settle.
  run.Pump(200);
  if (way_out == WayOut::Hangup) {
    run.Hangup();
  } else {
    run.Signal(SIGTERM);
  }
  EXPECT_EQ(run.WaitExit(15000), 0) << place.name;
  if (way_out == WayOut::Terminate) {
    // A hung-up terminal has no settings left to put back; a terminated run's
    // terminal has, and it shows the farewell.
    EXPECT_TRUE(run.SettingsRestored()) << place.name;
    EXPECT_TRUE(run.ScreenHas(text::Banner)) << place.name << "\n" << run.ScreenText();
  }
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(EveryPlace, WaysOutTest,
                         ::testing::Combine(::testing::ValuesIn(kPlaces),
                                            ::testing::Values(WayOut::Hangup, WayOut::Terminate)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == WayOut::Hangup ? "HangUp" : "Sigterm");
                         });

}  // namespace
