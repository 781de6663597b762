// The article viewer on real files in a scratch folder, driven by key bytes;
// the screen is read back from the mirror and, where the terminal matters,
// from a terminal emulator fed the bytes that were written.
#include "widgets/ansi_viewer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/widgets/vterm_screen.h"
#include "tests/widgets/widget_fixture.h"
#include "util/file_access.h"
#include "widgets/save_as_text.h"

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file, so a test that
// expects "" has to check by other means that the file was made.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the next line runs. A file already under that name is replaced.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// The set includes "." and "..", so an empty folder lists two names. A folder that cannot be
// opened gives an empty set.
std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) names.insert(entry->d_name);
    closedir(d);
  }
  return names;
}

// Gives each test its own scratch folder, which is also the save folder, and runs the viewer to
// its end inside one call. Keys are therefore queued before the call, and the screen is checked
// after it returns.
class ViewerTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/vesk_viewer_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    // The folder is given with its closing slash here and in the tests that change it; the path
    // reported after a save is this text followed directly by the typed name.
    settings_.SaveDir = dir_ + "/";
  }
  void TearDown() override {
    WidgetFixture::TearDown();
    std::string command = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  // An article of `count` lines "line 1", "line 2", ...
  std::string Article(int count, const std::string& name = "article.txt") {
    // Lines end in CR LF while saved copies are expected with a bare LF, so the save tests that
    // start from this article also check the conversion.
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
    std::string path = dir_ + "/" + name;
    WriteFile(path, text);
    return path;
  }

  // The keys must include one that closes the viewer, usually a final Escape. The default rows 7
  // to 22 are 16 rows, exactly one page.
  void View(const std::string& path, const std::string& keys, int first_row = 7, int last_row = 22) {
    Type(keys);
    AnsiViewer(path, static_cast<std::uint8_t>(first_row), static_cast<std::uint8_t>(last_row), settings_);
  }
  void ViewInStages(const std::string& path, std::vector<std::string> stages) {
    TypeInStages(std::move(stages));
    AnsiViewer(path, 7, 22, settings_);
    // A viewer that returned too early would leave stages untyped, and the checks on the screen
    // could then pass for the wrong reason.
    EXPECT_TRUE(AllStagesTyped());
  }

  // The line number shown on a row, or 0 when the row shows no line.
  int LineOn(int row) {
    // Ten columns hold "line " and the number, and atoi stops at the first character that is no
    // digit. Blank rows and rows still holding the Z filling both give 0.
    std::string text = RowText(row, 1, 10);
    if (text.rfind("line ", 0) != 0) return 0;
    return std::atoi(text.c_str() + 5);
  }
  // Cells of the bar in the done glyph and attribute.
  int BarFilled() {
    // The bar covers columns 37 to 71 of row 23. Its done and undone cells share the glyph 0xDF,
    // so only the attribute, 7 against 8, tells them apart; counting stops at the first cell that
    // differs. This does not work for the bar of Ascii mode, which has other glyphs.
    int filled = 0;
    while (filled < 35 && CellAttr(37 + filled, 23) == 7 && CellChar(37 + filled, 23) == '\xDF') ++filled;
    return filled;
  }
  // Whether the viewer stopped with keys still unread.
  // (A lone Escape typed last is still a begun sequence until its 10 ms are over.)
  bool KeysLeft() { return KeyReady() || ConIn->SequenceBegun(); }

  // Output write calls made by one viewing.
  unsigned long WriteCallsFor(const std::string& path, const std::string& keys) {
    // The screen is filled before the counter is read, so the writes of the filling are not
    // counted and each viewing starts from the same screen.
    FillScreen();
    unsigned long before = ConOut->WriteCalls();
    View(path, keys);
    return ConOut->WriteCalls() - before;
  }

  std::string dir_;
  TViewerSettings settings_;
};

TEST_F(ViewerTest, AMissingFileShowsNothingAndReadsNoKey) {
  FillScreen();
  // An attribute other than 7 is set first, so that finding 7 afterwards shows the viewer changed
  // it even though it drew nothing.
  SetAttribute(0x1F);
  Screen before = Capture();
  View(dir_ + "/none.txt", "x");
  Screen after = Capture();
  EXPECT_EQ(CurrentAttribute(), 7);
  // The attribute is the one thing expected to differ, and it was checked above; copying it over
  // lets the comparison cover the rest of the screen.
  after.attr = before.attr;
  EXPECT_TRUE(after == before) << FirstDifference(after, before);
  EXPECT_EQ(GetKey(), 'x');
}

TEST_F(ViewerTest, AShortDocumentFillsTheBarAndTheFirstEnterEndsIt) {
  FillScreen();
  std::string path = Article(10);
  // With 10 lines on a 16-row page the end is in view at once, so Enter closes the viewer and the
  // Escape behind it stays unread.
  View(path, Keys::Enter + Keys::Escape);
  EXPECT_TRUE(KeysLeft()) << "Enter closed the viewer at 100 percent";
  for (int row = 7; row <= 16; ++row) EXPECT_EQ(LineOn(row), row - 6);
  // Rows past the end are blank, up to the column the document never draws.
  for (int row = 17; row <= 22; ++row) {
    EXPECT_EQ(RowText(row), std::string(79, ' ') + "Z") << "row " << row;
    // The blanks carry attribute 0, so no colour of the filled screen shows through on the cleared
    // rows.
    EXPECT_EQ(RowAttrs(row, 1, 79), std::vector<int>(79, 0)) << "row " << row;
  }
  EXPECT_EQ(BarFilled(), 35);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(ViewerTest, MovesThatCannotHappenDoNotRedraw) {
  std::string ten = Article(10);
  // A viewing closed at once gives the cost of the first drawing. Keys that move nothing must add
  // no write call to that number.
  unsigned long idle = WriteCallsFor(ten, Keys::Escape);
  // All ten lines are already in view, so no move down is possible. Enter and n are left out
  // because at the end of the text they close the viewer instead.
  EXPECT_EQ(WriteCallsFor(ten, Keys::Down + Keys::End + Keys::PgDn + Keys::Right + "p" + Keys::Escape), idle);
  std::string forty = Article(40, "forty.txt");
  unsigned long idle40 = WriteCallsFor(forty, Keys::Escape);
  // A forty-line text opens at its top, where the moves up have nowhere to go.
  EXPECT_EQ(WriteCallsFor(forty, Keys::Up + Keys::Home + Keys::PgUp + Keys::Left + Keys::Escape), idle40);
  // Guards the two checks above: if the counter missed redraws, they would pass without proving
  // anything.
  EXPECT_GT(WriteCallsFor(forty, Keys::Down + Keys::Escape), idle40) << "a move that happens redraws";
}

// One run of the paging table: the keys typed before the closing Escape, then the line expected on
// row 7 and the length of the bar.
struct PagingCase {
  const char* name;
  std::vector<std::string> keys;
  int top;
  int filled;  // cells of the 35-cell bar: the last line shown of 40, rounded
};

TEST_F(ViewerTest, FortyLinesPageBySixteen) {
  const PagingCase cases[] = {
      {"first page", {}, 1, 14},
      {"page down", {Keys::PgDn}, 17, 28},
      {"page down twice stops at the last page", {Keys::PgDn, Keys::PgDn}, 25, 35},
      {"page down on the last page", {Keys::PgDn, Keys::PgDn, Keys::PgDn}, 25, 35},
      {"Right pages down", {Keys::Right}, 17, 28},
      {"Left pages up", {Keys::Right, Keys::Right, Keys::Left}, 9, 21},
      {"PgUp stops at the top", {Keys::PgDn, Keys::PgUp, Keys::PgUp}, 1, 14},
      {"p pages down", {"p"}, 17, 28},
      {"P pages down", {"P"}, 17, 28},
      {"n pages down", {"n"}, 17, 28},
      {"Enter before the end pages down", {Keys::Enter}, 17, 28},
      {"End", {Keys::End}, 25, 35},
      {"Up after End", {Keys::End, Keys::Up}, 24, 34},
      {"Home after End", {Keys::End, Keys::Home}, 1, 14},
      {"Down", {Keys::Down, Keys::Down}, 3, 16},
      {"other keys do nothing", {"x", Keys::F5, Keys::Insert}, 1, 14},
  };
  std::string path = Article(40);
  for (const PagingCase& c : cases) {
    FillScreen();
    std::string keys;
    for (const std::string& k : c.keys) keys += k;
    View(path, keys + Keys::Escape);
    // The Escape was read, so none of the keys before it closed the viewer.
    EXPECT_FALSE(KeysLeft()) << c.name;
    for (int row = 7; row <= 22; ++row) EXPECT_EQ(LineOn(row), c.top + row - 7) << c.name << ", row " << row;
    EXPECT_EQ(BarFilled(), c.filled) << c.name;
  }
}

TEST_F(ViewerTest, EnterAndNCloseTheViewerOnceTheLastPageIsShown) {
  std::string path = Article(40);
  for (const std::string& key : {Keys::Enter, std::string("n"), std::string("N")}) {
    View(path, Keys::PgDn + Keys::PgDn + key + Keys::Escape);
    EXPECT_TRUE(KeysLeft()) << int(key[0]);
    // Takes the unread Escape out of the input; otherwise the next round's viewer would read it
    // first and close at once.
    GetKey();
  }
}

TEST_F(ViewerTest, ATallerWindowStillPagesBySixteenAndBlanksRowsBeyondTheText) {
  std::string path = Article(17);
  FillScreen();
  View(path, Keys::Escape, 5, 22);
  for (int row = 5; row <= 21; ++row) EXPECT_EQ(LineOn(row), row - 4);
  EXPECT_EQ(RowText(22), std::string(79, ' ') + "Z");
  EXPECT_EQ(BarFilled(), 33) << "16 of 17 lines";

  FillScreen();
  View(path, Keys::Down + Keys::Escape, 5, 22);
  for (int row = 5; row <= 20; ++row) EXPECT_EQ(LineOn(row), row - 3);
  EXPECT_EQ(RowText(21), std::string(79, ' ') + "Z") << "nothing left over from the first view";
  EXPECT_EQ(RowText(22), std::string(79, ' ') + "Z");
  EXPECT_EQ(BarFilled(), 35);
}

// The last page of a document that ends inside it: every row shows its own line
// or nothing, never a line of the page before.
TEST_F(ViewerTest, TheLastPageRepeatsNoLineOfThePageBefore) {
  std::string path = Article(20);
  FillScreen();
  View(path, Keys::PgDn + Keys::Escape);
  for (int row = 7; row <= 22; ++row) EXPECT_EQ(LineOn(row), row - 7 + 5) << "row " << row;
  FillScreen();
  View(Article(3, "three.txt"), Keys::Escape);
  for (int row = 10; row <= 22; ++row) EXPECT_EQ(LineOn(row), 0) << "row " << row;
}

TEST_F(ViewerTest, TheBarIsHeldInTheMirrorAsItsGlyphsAndColours) {
  FillScreen();
  View(Article(40), Keys::Escape);
  EXPECT_EQ(RowText(23, 37, 71), std::string(35, '\xDF'));
  // The first page shows 16 of 40 lines, so 14 cells have the done attribute 7 and the other 21
  // keep 8.
  EXPECT_EQ(RowAttrs(23, 37, 71), [] {
    std::vector<int> attrs(35, 8);
    std::fill(attrs.begin(), attrs.begin() + 14, 7);
    return attrs;
  }());
  // The cells on both sides of the bar and the row below still hold the filling, which shows that
  // the bar writes only its own 35 columns.
  EXPECT_EQ(RowText(23, 1, 36), std::string(36, 'Z'));
  EXPECT_EQ(RowText(23, 72, 80), std::string(9, 'Z'));
  EXPECT_EQ(RowText(24), std::string(80, 'Z'));
  EXPECT_EQ(CurrentAttribute(), 0) << "the bar leaves the attribute at 0";
}

TEST_F(ViewerTest, AsciiModeDrawsTheBarInPlainCharacters) {
  settings_.Ascii = true;
  View(Article(40), Keys::Escape);
  // Both parts have attribute 7 here, so the glyph alone separates done from undone.
  EXPECT_EQ(RowText(23, 37, 71), std::string(14, '#') + std::string(21, '='));
  EXPECT_EQ(RowAttrs(23, 37, 71), std::vector<int>(35, 7));
}

TEST_F(ViewerTest, TheTerminalShowsWhatTheMirrorHolds) {
  ConOut->SetUtf8(true);
  FillScreen();
  std::string path = dir_ + "/colours.txt";
  // Mixes both kinds of colour code with bytes above 0x7F. The codes take up no column: "bright "
  // fills columns 1 to 7, so "red" starts at 8 and the "o" of "on" stands at 12. The blue
  // background is never reset and carries on into the second line, which is why its first block is
  // expected as 0x1C.
  WriteFile(path, "\x1b[1;33mbright |12red\x1b[44m on blue\r\n\xDB\xB0 blocks\r\n");
  View(path, Keys::Escape);
  Drain();
  VtermScreen terminal;
  terminal.Feed(output_);
  for (int y = 1; y <= 24; ++y)
    for (int x = 1; x <= 79; ++x)
      ASSERT_TRUE(terminal.Shows(x, y, CellChar(x, y), CellAttr(x, y)))
          << x << "," << y << ": mirror '" << CellChar(x, y) << "'/" << int(CellAttr(x, y)) << ", terminal U+"
          << std::hex << terminal.Glyph(x, y) << "/" << std::dec << terminal.Attr(x, y);
  // The loop only proves that mirror and terminal agree; these cells pin down what they must agree
  // on.
  EXPECT_TRUE(terminal.Shows(1, 7, 'b', 14));
  EXPECT_TRUE(terminal.Shows(8, 7, 'r', 12));
  EXPECT_TRUE(terminal.Shows(12, 7, 'o', 0x1C));
  EXPECT_TRUE(terminal.Shows(1, 8, '\xDB', 0x1C));
}

// The screen and the terminal after a plain viewing, to compare the help window
// and the save dialog against.
class ViewerRestoreTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    path_ = dir_ + "/article.txt";
    std::string text;
    // The colour codes run from |11 to |16 and change with every line, so a row put back in the
    // wrong place shows in its attributes as well as its text.
    for (int i = 1; i <= 40; ++i) text += "|1" + std::to_string(i % 6 + 1) + "line " + std::to_string(i) + "\r\n";
    WriteFile(path_, text);
    ConOut->SetUtf8(true);
    FillScreen();
    View(path_, Keys::Escape);
    Drain();
    // Taken from the bytes written since the start of the test, including the filling. Restart
    // repeats that filling, so later runs are compared from the same start.
    expected_terminal_.Feed(output_);
    expected_ = Capture();
  }
  // Checks that the screen and the terminal are those of the plain viewing.
  void ExpectScreenAsBefore() {
    Screen now = Capture();
    EXPECT_TRUE(now == expected_) << FirstDifference(now, expected_);
    VtermScreen terminal;
    terminal.Feed(output_);
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x)
        ASSERT_TRUE(terminal.Glyph(x, y) == expected_terminal_.Glyph(x, y) &&
                    terminal.Attr(x, y) == expected_terminal_.Attr(x, y))
            << "terminal differs at " << x << "," << y;
  }
  void Restart() {
    // Drops the bytes of the plain viewing, so that text found in output_ later must come from the
    // run under test.
    output_.clear();
    FillScreen();
  }

  std::string path_;
  Screen expected_;
  VtermScreen expected_terminal_;
};

TEST_F(ViewerRestoreTest, TheHelpWindowGivesBackTheScreenExactly) {
  Restart();
  // The x only closes the help window; the Escape then ends the viewing.
  View(path_, Keys::F1 + "x" + Keys::Escape);
  Drain();
  // The window is gone from the screen by now, so the written bytes are the only trace that it was
  // ever shown.
  EXPECT_NE(output_.find("Save file to disk"), std::string::npos) << "the help window was shown";
  EXPECT_NE(output_.find("Press any key..."), std::string::npos);
  ExpectScreenAsBefore();
}

TEST_F(ViewerRestoreTest, ACursorKeyClosesTheHelpWindowWithoutActingOnTheArticle) {
  Restart();
  View(path_, Keys::F1 + Keys::Down + Keys::Escape);
  Drain();
  ExpectScreenAsBefore();
  EXPECT_EQ(LineOn(7), 1) << "the Down's scan code was not taken for a P (page down)";
}

TEST_F(ViewerRestoreTest, TheSaveDialogGivesBackTheScreenExactly) {
  Restart();
  // One stage for each step: open the dialog, enter the name, confirm, and close the viewer.
  ViewInStages(path_, {"\x13", "saved.txt\r", "y", Keys::Escape});
  Drain();
  EXPECT_NE(output_.find("Enter Filename:"), std::string::npos) << "the dialog was shown";
  ExpectScreenAsBefore();
  EXPECT_TRUE(IsFile(ShortStr(dir_ + "/saved.txt")));
}

class ViewerSaveTest : public ViewerTest {
 protected:
  // Plays a whole save: Ctrl-S, the name with Enter, then the answer to the question. Escape comes
  // as a stage of its own, so a test can look at the screen between the save and the end of the
  // viewing.
  void Save(const std::string& source, const std::string& name, const std::string& choice = "y") {
    ViewInStages(source, {"\x13" + name + "\r" + choice, Keys::Escape});
  }
};

// A folder deeper than a short text holds: cut at 255 bytes, the saved copy's
// path would name another file.
TEST_F(ViewerSaveTest, AFolderPathOver255BytesSavesUnderItsWholeName) {
  std::string deep = dir_;
  // Each round adds 61 characters and makes that one folder, since mkdir does not create missing
  // parents. The scratch path has 23 characters, so five rounds give 328.
  while (deep.size() < 300) {
    deep += "/" + std::string(60, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep;
  }
  // The source keeps its short path, so only the target is over the limit.
  const std::string source = Article(3);
  settings_.SaveDir = deep + "/";
  Save(source, "copy.txt");
  const std::string target = deep + "/copy.txt";
  ASSERT_GT(target.size(), 255u);
  EXPECT_EQ(ReadFile(target), "line 1\nline 2\nline 3\n");
  EXPECT_FALSE(IsFile(target.substr(0, 255))) << "nothing under the cut name";
  // Calls the copy directly as well, so the long path is tested without the dialog in between.
  EXPECT_TRUE(SaveAsText(source, deep + "/again.txt"));
  EXPECT_EQ(ReadFile(deep + "/again.txt"), "line 1\nline 2\nline 3\n");
}

TEST_F(ViewerSaveTest, SavingWritesThePlainTextNextToTheProgram) {
  std::string source = dir_ + "/colours.txt";
  WriteFile(source, "|07hello\x1b[1;31mworld\r\nsecond |15line\x1b[0m\r\n\r\nlast");
  Save(source, "plain.txt");
  // Pipe codes and escape sequences are both gone, the empty line stays, and the last line gains
  // the line end it lacked in the source.
  EXPECT_EQ(ReadFile(dir_ + "/plain.txt"), "helloworld\nsecond line\n\nlast\n");
}

TEST_F(ViewerSaveTest, AnExistingFileIsNeverOverwritten) {
  std::string source = Article(3);
  WriteFile(dir_ + "/keep.txt", "precious");
  Save(source, "keep.txt");
  EXPECT_EQ(ReadFile(dir_ + "/keep.txt"), "precious");
}

TEST_F(ViewerSaveTest, NoEmptyNameNoCancelledDialog) {
  std::string source = Article(3);
  // Comparing whole listings catches a file under any name, not just under the one that was typed.
  std::set<std::string> before = Listing(dir_);
  Save(source, "", "y");
  Save(source, "", "\r");
  Save(source, "declined.txt", "n");
  // Enter alone accepts the save, as the next test shows, so Right must first move to the other
  // answer.
  Save(source, "declined.txt", Keys::Right + "\r");
  // The first Escape leaves the dialog, the second closes the viewer.
  ViewInStages(source, {"\x13", "cancelled.txt", Keys::Escape, Keys::Escape});  // Esc in the name field
  EXPECT_EQ(Listing(dir_), before);
}

TEST_F(ViewerSaveTest, EnterTwiceSaves) {
  std::string source = Article(3);
  View(source,
       "\x13"
       "twice.txt\r\r" +
           Keys::Escape);
  EXPECT_EQ(ReadFile(dir_ + "/twice.txt"), "line 1\nline 2\nline 3\n");
}

namespace {
// Stands in for the RefusesName setting; true means the name is refused.
bool RefuseAll(const std::string&) { return true; }
}  // namespace

// After the dialog, one line on the key row (row 25) says what became of the
// save, until the next key.
TEST_F(ViewerSaveTest, TheKeyRowSaysWhatBecameOfTheSave) {
  std::string source = Article(3);
  WriteFile(dir_ + "/taken.txt", "mine");
  // In each row, save_dir is the folder set for the viewer, answer the name typed, and said the
  // message expected without its two leading blanks.
  const struct {
    const char* name;
    std::string save_dir;
    std::string answer;
    std::string said;
  } cases[] = {
      {"saved", dir_ + "/", "fresh.txt", "saved as " + dir_ + "/fresh.txt"},
      {"taken", dir_ + "/", "taken.txt", "not saved: name taken"},
      {"no folder", dir_ + "/gone/", "fresh.txt", "not saved: folder not writable"},
      {"leaves the folder", dir_ + "/", "../out.txt", "not saved: name refused"},
      {"empty", dir_ + "/", "", "not saved: name refused"},
  };
  for (const auto& c : cases) {
    settings_.SaveDir = c.save_dir;
    FillScreen();
    std::string said;
    // The hook overwrites said whenever it runs, so what remains is the key row as it stood just
    // before the closing Escape, while the message is still up.
    before_stage_ = [&] { said = RowText(25); };
    ViewInStages(source, {"\x13" + c.answer + "\ry", Keys::Escape});
    while (!said.empty() && said.back() == ' ') said.pop_back();
    EXPECT_EQ(said, "  " + c.said) << c.name;
    EXPECT_EQ(RowText(25, 1, 79), std::string(79, 'Z')) << c.name << ": the key row is put back";
  }
  settings_.SaveDir = dir_ + "/";
  settings_.RefusesName = RefuseAll;
  std::string said;
  before_stage_ = [&] { said = RowText(25); };
  // The literal is split because f is a hex digit and would otherwise be read as part of the \x13
  // escape.
  ViewInStages(source, {"\x13"
                        "fine.txt\ry",
                        Keys::Escape});
  EXPECT_NE(said.find("not saved: name refused"), std::string::npos) << "a name the magazine keeps for itself";
  EXPECT_FALSE(IsFile(ShortStr(dir_ + "/fine.txt")));
  EXPECT_EQ(ReadFile(dir_ + "/taken.txt"), "mine");
}

TEST_F(ViewerSaveTest, ANameThatLeavesTheFolderWritesNothing) {
  std::string source = Article(3);
  ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0755), 0);
  // The scratch folder's own unique name goes into the names aimed at /tmp, so a file left there
  // by something else cannot disturb the checks.
  std::string base = dir_.substr(dir_.rfind('/') + 1);
  std::set<std::string> before = Listing(dir_);
  const std::string names[] = {
      "../" + base + "-escaped.txt", "sub/inner.txt", "/tmp/" + base + "-absolute.txt", ".", "..", "./sneaky.txt"};
  for (const std::string& name : names) {
    Save(source, name);
    EXPECT_EQ(Listing(dir_), before) << name;
    // The two entries are "." and "..", so the subfolder is still empty.
    EXPECT_EQ(Listing(dir_ + "/sub").size(), 2u) << name;
  }
  EXPECT_FALSE(IsFile(ShortStr("/tmp/" + base + "-escaped.txt")));
  EXPECT_FALSE(IsFile(ShortStr("/tmp/" + base + "-absolute.txt")));
}

TEST(SafeFileName, OnlyAPlainNameInsideTheFolderPasses) {
  // Only the exact names "." and ".." are special, so "..." passes, as do spaces and bytes above
  // 0x7F. Slashes and control characters are refused, 0x7F included. The name with a zero byte is
  // built with its length, because a plain literal would end at the zero and pass as "nul".
  const std::pair<std::string, bool> cases[] = {
      {"article.txt", true}, {"my notes", true},   {"\x82t\x82.txt", true},
      {"...", true},         {"", false},          {".", false},
      {"..", false},         {"a/b", false},       {"/etc/passwd", false},
      {"../x", false},       {"tab\there", false}, {std::string("nul\0x", 5), false},
      {"esc\x1b[2J", false}, {"del\x7f", false},   {"line\n", false},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(IsSafeFileName(ShortStr(name)), safe) << name;
}

class SaveAsTextTest : public ViewerTest {};

TEST_F(SaveAsTextTest, EveryKindOfLineEndEndsALine) {
  std::string source = dir_ + "/endings.txt";
  // CR LF counts as one line end, but LF followed by CR does not: after "crlf" the remaining LF,
  // CR and CR each end an empty line, which gives three of them before "end".
  WriteFile(source, "lf\ncr\rcrlf\r\n\n\r\rend");
  ASSERT_TRUE(SaveAsText(ShortStr(source), ShortStr(dir_ + "/out.txt")));
  EXPECT_EQ(ReadFile(dir_ + "/out.txt"), "lf\ncr\ncrlf\n\n\n\nend\n");
}

TEST_F(SaveAsTextTest, ALineIsCutToItsFirst255Characters) {
  std::string source = dir_ + "/long.txt";
  WriteFile(source, std::string(300, 'a') + "\nnext\n");
  ASSERT_TRUE(SaveAsText(ShortStr(source), ShortStr(dir_ + "/out.txt")));
  // The other 45 characters are dropped and not carried over to a line of their own, and the
  // following line is still read from its start.
  EXPECT_EQ(ReadFile(dir_ + "/out.txt"), std::string(255, 'a') + "\nnext\n");
}

TEST_F(SaveAsTextTest, AnEmptySourceGivesAnEmptyCopy) {
  std::string source = dir_ + "/empty.txt";
  WriteFile(source, "");
  // The result must be checked here, because reading a missing copy would give the same empty
  // string.
  ASSERT_TRUE(SaveAsText(ShortStr(source), ShortStr(dir_ + "/out.txt")));
  EXPECT_EQ(ReadFile(dir_ + "/out.txt"), "");
}

TEST_F(SaveAsTextTest, AMissingSourceOrAnExistingTargetWritesNothing) {
  EXPECT_FALSE(SaveAsText(ShortStr(dir_ + "/none.txt"), ShortStr(dir_ + "/out.txt")));
  EXPECT_FALSE(IsFile(ShortStr(dir_ + "/out.txt")));
  std::string source = Article(2);
  WriteFile(dir_ + "/taken.txt", "mine");
  EXPECT_FALSE(SaveAsText(ShortStr(source), ShortStr(dir_ + "/taken.txt")));
  EXPECT_EQ(ReadFile(dir_ + "/taken.txt"), "mine");
  ASSERT_EQ(mkdir((dir_ + "/folder").c_str(), 0755), 0);
  EXPECT_FALSE(SaveAsText(ShortStr(source), ShortStr(dir_ + "/folder")));
}

TEST_F(SaveAsTextTest, ALinkInTheWayIsNotFollowed) {
  std::string source = Article(2);
  std::string victim = dir_ + "/victim.txt";
  // The link points to a file that does not exist. A check that follows links would find nothing
  // in the way, and an ordinary open for writing would then create the file at the other end.
  ASSERT_EQ(symlink(victim.c_str(), (dir_ + "/link.txt").c_str()), 0);
  EXPECT_FALSE(SaveAsText(ShortStr(source), ShortStr(dir_ + "/link.txt")));
  EXPECT_FALSE(IsFile(ShortStr(victim))) << "a dangling link must not create its target";
}

// A copy that fails is taken away again, but only while its name still holds
// it: a file put under that name meanwhile is someone's and stays. The copy is
// made in a child whose files may not grow past 1 KiB, and it reads a pipe, so
// that the name can be taken between the creation and the failure.
TEST_F(SaveAsTextTest, AFailedCopyTakesAwayOnlyItself) {
  const std::string source = dir_ + "/article.pipe";
  const std::string target = dir_ + "/out.txt";
  ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit small{1024, 1024};
    // Set in the child only, so the test program itself can go on writing files of any size.
    setrlimit(RLIMIT_FSIZE, &small);
    // Growing past the limit would by default kill the child with this signal; ignored, it makes
    // the write fail with EFBIG, which the copy can report.
    signal(SIGXFSZ, SIG_IGN);
    int error = 0;
    const bool saved = SaveAsText(source, target, error);
    // _exit ends the child without the parent's exit handlers or a second flush of its copied
    // buffers. The status is 0 for a saved copy, 1 for EFBIG and 2 for another failure.
    _exit(saved ? 0 : error == EFBIG ? 1 : 2);
  }
  const int article = open(source.c_str(), O_WRONLY);  // waits for the copy to open it
  ASSERT_GE(article, 0);
  struct stat info {};
  // Waits up to about five seconds for the target to appear. Nothing has been written to the pipe
  // yet, so the child cannot have finished its copy.
  for (int tries = 0; tries < 5000 && stat(target.c_str(), &info) != 0; ++tries) usleep(1000);
  ASSERT_EQ(stat(target.c_str(), &info), 0) << "the copy was made";
  WriteFile(dir_ + "/theirs.txt", "someone's");
  // The rename replaces the child's file under its name in one step; the child goes on writing to
  // the file it has open, which no longer has that name.
  ASSERT_EQ(rename((dir_ + "/theirs.txt").c_str(), target.c_str()), 0);
  std::string lines;
  while (lines.size() < 8192) lines += "a line of the article\n";
  // At 22 bytes a line the copy passes 1024 bytes in its 47th line, far before the end of this
  // text, so the failure comes only after the name has been taken.
  ASSERT_EQ(write(article, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  // Closing the only writing end gives the child its end of file, so it cannot wait for more.
  close(article);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the copy fails, and says the disk is full";
  // A cleanup that went by the name alone would have deleted this file.
  EXPECT_EQ(ReadFile(target), "someone's");
}

TEST(StripAnsiColours, DropsEachSequenceThroughItsM) {
  // Pipe codes pass through unchanged, so their removal from a saved copy is the work of another
  // step.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"hello\x1b[1;31mworld", "helloworld"},
      {"\x1b[0m\x1b[1m\x1b[33mgold\x1b[0m", "gold"},
      {"a\x1b[5Cbc mid", "aid"},  // a cursor move swallows text up to the next m
      {"a\x1b[2Jrest", "a"},      // or to the end of the line
      {"|07pipes stay", "|07pipes stay"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(StripAnsiColours(ShortStr(text)).str(), expected) << text;
}

// Lines shown so far and lines in all, then the expected result as cells of a 35-cell bar and as a
// percentage.
struct PercentCase {
  int shown;
  int lines;
  int filled;
  int percent;
};

TEST(PercentBar, RoundsToTheNearestWithHalvesToEven) {
  // The undone glyph and attribute come first, then those of the done part.
  const RecPercent bar{35, '\xDF', 8, '\xDF', 7, {}};
  // Cells and percentage are rounded separately from the same fraction: 3 of 8 gives 13.125 cells,
  // so 13, and 37.5 percent, so 38. A text of no lines gives 0 for both instead of a division by
  // zero.
  const PercentCase cases[] = {
      {16, 40, 14, 40},    {32, 40, 28, 80}, {40, 40, 35, 100},
      {10, 10, 35, 100},   {1, 8, 4, 12},  // 4.375 and 12.5: the half goes down to the even 12
      {3, 8, 13, 38},                      // 13.125 and 37.5: the half goes up to the even 38
      {1, 2, 18, 50},                      // 17.5 goes up to the even 18
      {5, 14, 12, 36},                     // 12.5 goes down to the even 12
      {199, 200, 35, 100},                 // 99.5 gives 100
      {0, 40, 0, 0},       {16, 0, 0, 0},
  };
  for (const PercentCase& c : cases) {
    // Neither starting value is an expected result, so an output that is never set fails the
    // check.
    int filled = -1;
    std::uint16_t percent = 999;
    PercentFill(bar, c.shown, c.lines, filled, percent);
    EXPECT_EQ(filled, c.filled) << c.shown << "/" << c.lines;
    EXPECT_EQ(percent, c.percent) << c.shown << "/" << c.lines;
  }
}

class PercentBarText : public WidgetFixture {};

TEST_F(PercentBarText, TheTextSelectsEachColourFromAttributeZero) {
  // Starts from another attribute, so the 0 found afterwards must come from the call.
  SetAttribute(0x1F);
  const RecPercent bar{35, '\xDF', 8, '\xDF', 7, {}};
  std::uint16_t percent = 0;
  ShortStr text = PercentBar(bar, 16, 40, percent);
  EXPECT_EQ(percent, 40);
  EXPECT_EQ(CurrentAttribute(), 0);
  // Each colour code is worked out as a change from attribute 0 and not from the colour before it:
  // 7 gives 37;40, and 8 needs only the bright bit, 1;40.
  EXPECT_EQ(text.str(), "\x1b[37;40m" + std::string(14, '\xDF') + "\x1b[1;40m" + std::string(21, '\xDF'));
  const RecPercent ascii{35, '=', 7, '#', 7, {}};
  // A full bar still ends with the colour code of the undone part, though no undone cell follows.
  EXPECT_EQ(PercentBar(ascii, 40, 40, percent).str(), "\x1b[37;40m" + std::string(35, '#') + "\x1b[37;40m");
}

}  // namespace
