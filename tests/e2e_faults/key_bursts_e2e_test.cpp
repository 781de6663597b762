// Key input at its worst: 10,000 random bytes typed at once into each menu and
// into the viewer. Whatever the burst opens on its way, the run keeps going,
// finds its way back to the main menu on Esc, still answers a hotkey, and a
// following X ends it cleanly.
//
// Some bytes are left out of every burst, because their effect is the program's
// own and not a fault: "x", "X" and Ctrl-C end the run at once from any menu;
// Ctrl-S opens the viewer's save dialog, where the rest of the burst would type
// a name and could confirm it, saving a file under a random name; and Enter, CR
// or LF, and the last bytes of Right and Left (C, D, c, d) open the highlighted
// entry, which in the main menu may be "exit". Every key typed ahead reaches
// whatever reads next, so a burst that Esc has led back to the main menu would
// otherwise sooner or later choose it.
#include <random>
#include <string>
#include <string_view>

#include "fault_fixture.h"

using namespace faults;

namespace {

std::string Burst(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string keys;
  while (keys.size() < 10000) {
    const char ch = static_cast<char>(byte(random));
    if (std::string_view("xX\x03\x13\r\nCDcd").find(ch) != std::string_view::npos) continue;
    keys.push_back(ch);
  }
  return keys;
}

// Letters of a highlighted bar entry change case as its wave runs along them,
// so the texts of bars are looked for without case.
bool Has(Terminal& term, const std::string& text) {
  int col = 0, row = 0;
  return term.Find(text, col, row);
}

// The main menu with nothing laid over it.
bool PlainMainMenu(Terminal& term) {
  int col = 0, row = 0;
  return term.Find("e x i t", col, row) && col == 53 && row == 14 && !Has(term, text::FirstTrack) &&
         !Has(term, "[ c l o s e ]") && !term.ScreenHas(text::HelpScreen) && !term.ScreenHas(text::ViewerHelp);
}

struct Place {
  const char* name;
  bool (*reach)(Terminal& term);
};
void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

const Place kPlaces[] = {
    {"MainMenu", [](Terminal& term) { return AtMainMenu(term); }},
    {"TutorsCatalogue",
     [](Terminal& term) {
       if (!AtMainMenu(term)) return false;
       term.Type(key::Down + key::Down + key::Enter);
       return InCatalogue(term, "[avg] hex editing with dd");
     }},
    {"TracksMenu",
     [](Terminal& term) {
       if (!AtMainMenu(term)) return false;
       term.Type("t");
       return term.WaitForFind(text::FirstTrack, 20000);  // its highlight waves: any case
     }},
    {"ArticleViewer", [](Terminal& term) { return OpenFirstArticle(term); }},
};

class KeyBurstTest : public FaultTest, public ::testing::WithParamInterface<Place> {};

TEST_P(KeyBurstTest, LeavesTheRunResponsive) {
  const Place& place = GetParam();
  Terminal& run = Start();
  ASSERT_TRUE(place.reach(run)) << place.name << "\n" << run.ScreenText();
  run.Pump(300);
  run.Type(Burst(0x5EED0000u + static_cast<unsigned>(&place - kPlaces)));
  run.Pump(2000);
  ASSERT_FALSE(run.Exited()) << "the burst ended the run\n" << run.ScreenText();

  // Esc leads out of every place the burst may have opened, one level a time,
  // but for the tracks menu, which Esc does not close: its last entry does.
  // The menu counts as back when it is still there after the longest screen
  // wipe: what shows during a wipe may be the bar of the menu just left.
  bool back = false;
  for (int attempt = 0; attempt < 30 && !back; ++attempt) {
    run.Pump(1500);
    if (PlainMainMenu(run)) {
      run.Pump(3000);
      back = PlainMainMenu(run);
      if (back) break;
    }
    run.Type(Has(run, "[ c l o s e ]") ? key::End + key::Enter : key::Esc);
  }
  ASSERT_TRUE(back) << run.ScreenText();
  EXPECT_FALSE(run.Exited());

  // Still answering: the help screen comes and goes.
  run.Type("h");
  ASSERT_TRUE(Shows(run, text::HelpScreen)) << run.ScreenText();
  ASSERT_TRUE(run.WaitQuiet());
  run.Type(" ");
  ASSERT_TRUE(run.WaitFor([&] { return PlainMainMenu(run); })) << run.ScreenText();
  run.Pump(300);
  run.Type("x");
  ASSERT_EQ(run.WaitExit(), 0) << run.ScreenText();
  EXPECT_TRUE(run.SettingsRestored());
  EXPECT_TRUE(run.ScreenHas(text::Banner));
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(EveryMenuAndTheViewer, KeyBurstTest, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
