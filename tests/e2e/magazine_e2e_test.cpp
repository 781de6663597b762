// The whole magazine as a reader meets it: the main menu, the sections, both
// catalogues with every article under its header, the viewer's help window and
// saving, the hotkeys, and ASCII mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "magazine_fixture.h"

using namespace e2e;

namespace {

struct Article {
  const char* line;
  const char* title;
  const char* author;
  const char* category;
};

const Article kTutors[] = {
    {"[avg] hex editing with dd", "hex editing with dd", "hexpatch.example.org", "cracking/programming"},
    {"[bgn] assembly lesson #3", "assembly x03 [basic]", "asmcorner.example.net", "programming"},
    {"[bgn] floppy memories", "floppy memories", "vrel", "dos/vm"},
    {"[avg] cross compiling tips", "cross compiling tips", "vrel", "programming"},
    {"[bgn] enigma bbs installation in rpi", "enigma bbs installation in rpi", "vrel", "enigma/bbs"},
    {"[adv] fire demo", "fire demo", "morvet", "programming/demo"},
    {"[bgn] lines and circles", "lines and circles", "kaspell", "programming/demo"},
    {"[avg] framebuffer graphics for rpi", "framebuffer graphics for rpi", "vrel", "demo/programming"},
    {"[avg] \"webapps\" with mystic bbs", "\"webapps\" with mystic bbs", "vrel", "bbs/vps"},
};

const Article kArticles[] = {
    {"da news", "news from the scene", "vrel", "info/gossip"},
    {"dos in 2018?", "dos in 2018?", "vrel", "dos/retro"},
    {"interview with trelwiner", "Interview with Trelwiner", "vrel", "Q&A"},
    {"8bit-ish graphic style", "8bit-ish graphic style", "vrel", "graphics"},
    {"python bbs... when?", "python bbs... when?", "vrel", "opinion/bbs"},
    {"dark web? dark bbs?", "dark web? dark bbs?", "vrel", "opinion/bbs"},
    {"cross compile with dos?", "cross compile with dos?", "vrel", "opinion/bbs/programming"},
    {"zipslip and wwiv", "zipslip and wwiv", "vrel", "history/hack/attack"},
    {"beware of colourama", "beware of colourama", "zentrova", "dwimo"},
    {"no phreak", "no phreak", "tsunlabs", "dwimo"},
};

// The text of `count` cells from (x, y), glyphs as UTF-8.
std::string CellsText(Terminal& term, int x, int y, int count) {
  std::string text = term.RowText(y);
  // Rows hold multi-byte glyphs: rebuild from single cells instead.
  std::string cells;
  for (int i = 0; i < count && x + i <= 80; ++i) {
    std::uint32_t glyph = term.Glyph(x + i, y);
    cells.push_back(glyph < 128 ? static_cast<char>(glyph) : '?');
  }
  return cells;
}

// Every cell is plain ASCII, but for the catalogues' arrow marks on row 21,
// which are the PC's arrow glyphs in both modes.
bool OnlyAscii(Terminal& term) {
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      if (term.Glyph(x, y) > 127 && !(y == 21 && x >= 37 && x <= 41)) return false;
  return true;
}

// The catalogue's lightbar shows `line` in its window.
bool InCatalogue(Terminal& term, const std::string& line) {
  int col = 0, row = 0;
  return term.Find(line, col, row) && col == 18 && row >= 14 && row <= 20;
}

}  // namespace

TEST_F(MagazineTest, EveryMainMenuEntryOpensAndComesBack) {
  Start();
  ASSERT_TRUE(AtMainMenu(0)) << term().ScreenText();
  Type(key::Enter);  // editorial
  ASSERT_TRUE(Wait("words from the editor")) << term().ScreenText();
  Type(key::Esc);
  ASSERT_TRUE(AtMainMenu(0));
  Type(key::Down + key::Enter);  // articles
  ASSERT_TRUE(Wait("da news"));
  Type(key::Esc);
  ASSERT_TRUE(AtMainMenu(1));
  Type(key::Down + key::Enter);  // tutors
  ASSERT_TRUE(Wait("fire demo"));
  Type(key::Esc);
  ASSERT_TRUE(AtMainMenu(2));
  Type(key::Down + key::Right);  // Right opens about like Enter
  ASSERT_TRUE(Wait("who made this, and how you can join in")) << term().ScreenText();
  Type(key::Esc);
  ASSERT_TRUE(AtMainMenu(3));
  Type(key::Down + key::Left);  // Left on exit leaves like Enter
  ASSERT_EQ(term().WaitExit(), 0) << term().ScreenText();
  EXPECT_TRUE(term().ScreenHas(">  VESK emag."));
  EXPECT_TRUE(term().SettingsRestored());
  EXPECT_EQ(Left(), std::vector<std::string>{"vesk"});
}

TEST_F(MagazineTest, EscInTheMainMenuRedrawsIt) {
  Start();
  ASSERT_TRUE(AtMainMenu(0));
  Type(key::Down);
  ASSERT_TRUE(AtMainMenu(1));
  std::size_t drawn = term().Output().size();
  Type(key::Esc);
  // The menu screen is drawn again (its file is sent once more) and the bar
  // comes back on the entry last acted on, not the one Esc was pressed on.
  ASSERT_TRUE(term().WaitFor([&] { return term().Output().size() > drawn + 2000; }, 15000));
  ASSERT_TRUE(AtMainMenu(0));
  EXPECT_FALSE(term().Exited());
  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
}

TEST_F(MagazineTest, ExitHotkeyFromACatalogueLeavesNothingBehind) {
  Start();
  ASSERT_TRUE(AtMainMenu(0));
  Type(key::Down + key::Enter);
  ASSERT_TRUE(Wait("da news"));
  Type("X");
  EXPECT_EQ(term().WaitExit(), 0);
  EXPECT_TRUE(term().ScreenHas(">  VESK emag."));
  EXPECT_TRUE(term().SettingsRestored());
  EXPECT_EQ(Left(), std::vector<std::string>{"vesk"});
}

TEST_F(MagazineTest, ModeSwitchShowsOnTheNextScreensOnly) {
  Start();
  ASSERT_TRUE(AtMainMenu(0));
  Type(key::Down + key::Enter);
  ASSERT_TRUE(Wait("da news"));
  term().Pump(300);
  EXPECT_FALSE(OnlyAscii(term()));  // the ANSI catalogue
  Type("a");                        // ASCII from the next screen written on
  Type(key::Esc);
  ASSERT_TRUE(AtMainMenu(1));
  term().Pump(300);
  EXPECT_FALSE(OnlyAscii(term()));  // the menu screen keeps the variant it started with
  Type(key::Enter);
  ASSERT_TRUE(Wait("da news"));
  term().Pump(300);
  EXPECT_TRUE(OnlyAscii(term())) << term().ScreenText();  // the catalogue is written anew
  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
}

TEST_F(MagazineTest, HelpScreenReturnsToTheSameEntry) {
  Start();
  ASSERT_TRUE(AtMainMenu(0));
  Type(key::Down + key::Down);
  ASSERT_TRUE(AtMainMenu(2));
  Type("h");
  ASSERT_TRUE(Wait("keys of the magazine"));
  ASSERT_TRUE(term().WaitQuiet());  // keys pressed while a screen is drawn only steer the drawing
  Type(" ");
  ASSERT_TRUE(AtMainMenu(2));
  EXPECT_FALSE(term().ScreenHas("keys of the magazine"));
  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
}

namespace {
// Opens every entry of the catalogue at `menu_index` and checks the header.
void ReadWholeCatalogue(MagazineTest& test, int menu_index, const Article* entries, int count) {
  Terminal& term = test.term();
  std::vector<Mark> marks = HeaderMarks(ResourceDir() + "/article_hdr.ans");
  ASSERT_GE(marks.size(), 3u);
  for (int i = 0; i < menu_index; ++i) term.Type(key::Down);
  term.Type(key::Enter);
  for (int i = 0; i < count; ++i) {
    const Article& entry = entries[i];
    ASSERT_TRUE(term.WaitFor([&] { return InCatalogue(term, entry.line); }, 20000)) << entry.line;
    term.Type(key::Enter);
    // Title, author and category stand where the header had its marks.
    ASSERT_TRUE(
        term.WaitFor([&] { return CellsText(term, marks[2].x, marks[2].y, 40).rfind(entry.category, 0) == 0; }, 20000))
        << entry.line << "\n"
        << term.ScreenText();
    EXPECT_EQ(CellsText(term, marks[0].x, marks[0].y, static_cast<int>(std::string(entry.title).size())), entry.title);
    EXPECT_EQ(CellsText(term, marks[1].x, marks[1].y, static_cast<int>(std::string(entry.author).size())),
              entry.author);
    for (const Mark& mark : marks) EXPECT_NE(term.Glyph(mark.x, mark.y), '!') << entry.line;
    term.Type(key::Esc);
    // Back in the catalogue, the highlight is on the article just read.
    ASSERT_TRUE(term.WaitFor([&] { return InCatalogue(term, entry.line); }, 20000)) << entry.line;
    term.Type(key::Down);
  }
  ASSERT_TRUE(term.WaitForFind("[ b a c k ]", 20000));
  term.Type(key::Enter);
}
}  // namespace

TEST_F(MagazineTest, EveryTutorialOpensUnderItsHeader) {
  Start();
  ASSERT_TRUE(AtMainMenu(0));
  ReadWholeCatalogue(*this, 2, kTutors, 9);
  ASSERT_TRUE(AtMainMenu(2));
  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
  EXPECT_EQ(Left(), std::vector<std::string>{"vesk"});
}

TEST_F(MagazineTest, EveryArticleOpensUnderItsHeader) {
  Start();
  ASSERT_TRUE(AtMainMenu(0));
  ReadWholeCatalogue(*this, 1, kArticles, 10);
  ASSERT_TRUE(AtMainMenu(1));
  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
}

TEST_F(MagazineTest, AnArticleReadToItsEndWithEnter) {
  Start();
  ASSERT_TRUE(OpenTheNews());
  int presses = 0;
  // Each Enter turns a page; on the page that reaches the end, it closes.
  while (presses < 40) {
    Type(key::Enter);
    ++presses;
    term().Pump(300);
    int col, row;
    if (!term().Find("news from the scene", col, row) && term().Find("da news", col, row)) break;
  }
  EXPECT_LT(presses, 40);
  EXPECT_GE(presses, 2);  // the news is longer than one page
  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
}

TEST_F(MagazineTest, HelpWindowAndSavingAsPlainText) {
  Start();
  ASSERT_TRUE(OpenTheNews());
  term().Pump(500);
  std::string before = term().ScreenText();

  Type(key::F1);
  ASSERT_TRUE(Wait("Save file to disk"));
  EXPECT_TRUE(term().ScreenHas("Press any key..."));
  Type(" ");
  ASSERT_TRUE(term().WaitFor([&] { return term().ScreenText() == before; }, 5000)) << term().ScreenText();

  // The answer is typed once the question is there, as a reader does; the key
  // row then says what became of the save, for a few seconds.
  auto save_as = [&](const std::string& name) {
    Type(key::CtrlS);
    ASSERT_TRUE(Wait("Enter Filename:"));
    Type(name + key::Enter);
    term().WaitQuiet();
    Type("y");
  };
  save_as("my news.txt");
  ASSERT_TRUE(Wait("saved as " + dir_ + "/my news.txt")) << term().ScreenText();
  ASSERT_TRUE(term().WaitFor([&] { return term().ScreenText() == before; }, 8000)) << term().ScreenText();
  std::string saved = ReadFile(dir_ + "/my news.txt");
  EXPECT_NE(saved.find("news"), std::string::npos);
  EXPECT_EQ(saved.find('\x1b'), std::string::npos);  // colour sequences are gone
  EXPECT_EQ(saved.find("|0"), std::string::npos);    // and so are pipe codes

  // A second save under the same name is refused: the file stays as it was.
  struct stat first {};
  stat((dir_ + "/my news.txt").c_str(), &first);
  save_as("my news.txt");
  ASSERT_TRUE(Wait("not saved: name taken")) << term().ScreenText();
  ASSERT_TRUE(term().WaitFor([&] { return term().ScreenText() == before; }, 8000));
  EXPECT_EQ(ReadFile(dir_ + "/my news.txt"), saved);

  Type(key::Esc);
  ASSERT_TRUE(Wait("da news"));
  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
  // The saved copy is the reader's: it stays, and nothing else does.
  EXPECT_EQ(Left(), (std::vector<std::string>{"my news.txt", "vesk"}));
}

TEST_F(MagazineTest, AsciiSwitchShowsPlainScreens) {
  Start({"--silent", "--ascii", "--utf8"});
  ASSERT_TRUE(Wait("ansi by Pallid/Qent!"));
  EXPECT_TRUE(OnlyAscii(term())) << term().ScreenText();
  ASSERT_TRUE(AtMainMenu(0));
  EXPECT_TRUE(OnlyAscii(term()));
  Type(key::Down + key::Enter);
  ASSERT_TRUE(Wait("da news"));
  term().Pump(300);
  EXPECT_TRUE(OnlyAscii(term()));
  Type(key::Enter);
  ASSERT_TRUE(Wait("news from the scene"));
  Type("x");  // not a hotkey in the viewer
  term().Pump(300);
  EXPECT_FALSE(term().Exited());
  Type(key::Esc);
  ASSERT_TRUE(Wait("da news"));
  Type("x");
  EXPECT_EQ(term().WaitExit(), 0);
}
