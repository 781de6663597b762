// Saving articles under hostile names and from many readers at once: a name
// that tries to leave the program's folder, or to take the place of a file
// already there, writes nothing anywhere; ten readers started together from one
// folder each get their own article, complete, under their own name.
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fault_fixture.h"

using namespace faults;

namespace {

using e2e::NowMs;

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Saves the viewed article under `name`, answering YES.
bool SaveAs(Terminal& run, const std::string& name) {
  if (!OpenSaveDialog(run)) return false;
  run.Type(name + key::Enter);
  if (!run.WaitQuiet()) return false;  // the YES/NO choice reads keys through its own device
  run.Type("y");
  return run.WaitFor([&] { return !run.ScreenHas(text::SavePrompt); }) && run.WaitQuiet();
}

class SavingTest : public FaultTest {};

TEST_F(SavingTest, NamesThatLeaveTheFolderOrReplaceAFileWriteNothing) {
  Terminal& run = Start();
  ASSERT_TRUE(OpenFirstArticle(run)) << run.ScreenText();
  const std::string absolute = "/tmp/vesk-escaped-" + std::to_string(getpid());
  ASSERT_FALSE(Exists(absolute));
  const std::string vesk_before = ReadFile(program_ + "/vesk");
  const std::string text_before = ReadFile(program_ + "/news.txt");
  const auto program_before = ListDir(program_);
  const auto root_before = ListDir(root_);
  const struct {
    std::string name;
    std::string would_be;  // where the copy would land if the name were taken as a path
  } cases[] = {
      {"../escaped", root_ + "/escaped"},
      {"../outside/escaped", outside_ + "/escaped"},
      {absolute, absolute},
      {"..", root_},
      {".", program_},
      {"vesk", program_ + "/vesk"},          // the program itself
      {"news.txt", program_ + "/news.txt"},  // the very file on screen
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SaveAs(run, c.name)) << c.name << "\n" << run.ScreenText();
    EXPECT_FALSE(run.Exited()) << c.name;
    EXPECT_EQ(ListDir(program_), program_before) << c.name;
    EXPECT_EQ(ListDir(root_), root_before) << c.name;
    EXPECT_TRUE(ListDir(outside_).empty()) << c.name;
    EXPECT_TRUE(ListDir(tmp_).empty()) << c.name;
    EXPECT_FALSE(Exists(absolute)) << c.name;
    EXPECT_FALSE(Exists(c.would_be) && c.would_be != root_ && c.would_be != program_ &&
                 c.would_be != program_ + "/vesk" && c.would_be != program_ + "/news.txt")
        << c.name;
  }
  EXPECT_EQ(ReadFile(program_ + "/vesk"), vesk_before);
  EXPECT_EQ(ReadFile(program_ + "/news.txt"), text_before);

  // A control byte cannot become part of a name: the line editor takes only
  // printable characters, so the copy lands under the name without it.
  ASSERT_TRUE(SaveAs(run, "bad\x01na\x02me"));
  for (const std::string& name : ListDir(program_))
    for (char ch : name) EXPECT_GE(static_cast<unsigned char>(ch), 32) << "a control byte in a saved name";
  EXPECT_EQ(ReadFile(program_ + "/badname"), ExpectedSave(ResourceDir() + "/news.txt"));

  // The same session still saves under a plain name.
  ASSERT_TRUE(SaveAs(run, "plain.txt"));
  EXPECT_EQ(ReadFile(program_ + "/plain.txt"), ExpectedSave(ResourceDir() + "/news.txt"));

  run.Type(key::Esc);
  ASSERT_TRUE(InCatalogue(run, text::FirstArticle));
  run.Type("x");
  EXPECT_EQ(run.WaitExit(), 0);
  EXPECT_TRUE(run.SettingsRestored());
  ExpectNothingLeft({"badname", "plain.txt"});
}

// One reader's way through the magazine: each step waits for its screen (and,
// where the keys go to a device that is made only once the screen is drawn,
// for the screen to settle), then types its keys.
struct Step {
  std::function<bool(Terminal&)> ready;
  bool settle;
  std::string keys;
};

struct Reader {
  std::unique_ptr<Terminal> term;
  std::vector<Step> steps;
  std::size_t next = 0;
  std::size_t seen = 0;
  long changed = 0;
};

struct ArticleOnScreen {
  int index;          // in the articles catalogue
  const char* line;   // its line there
  const char* key;    // its resource
  const char* title;  // as its header shows it
};

const ArticleOnScreen kFirstArticles[] = {
    {0, "da news", "news", "news from the scene"},
    {1, "dos in 2018?", "dosapps", "dos in 2018?"},
    {2, "interview with trelwiner", "trelwiner", "Interview with Trelwiner"},
    {3, "8bit-ish graphic style", "bitgr", "8bit-ish graphic style"},
    {4, "python bbs... when?", "pythonbbs", "python bbs... when?"},
};

bool Has(Terminal& term, const std::string& text) {
  int col = 0, row = 0;
  return term.Find(text, col, row);
}

bool MenuUp(Terminal& term) {
  int col = 0, row = 0;
  return term.Find("e x i t", col, row) && col == 53 && row == 14;
}

// The catalogue's bar shows `line` in its window.
bool CatalogueShows(Terminal& term, const std::string& line) {
  int col = 0, row = 0;
  return term.Find(line, col, row) && col == 18 && row >= 14 && row <= 20;
}

TEST_F(SavingTest, TenReadersAtOnceEachSaveTheirOwnArticleWhole) {
  InstallExecutable();
  constexpr int kReaders = 10;
  std::vector<Reader> readers(kReaders);
  for (int i = 0; i < kReaders; ++i) {
    const ArticleOnScreen& article = kFirstArticles[i % 5];
    const std::string saved = program_ + "/reader" + std::to_string(i) + ".txt";
    const std::string title = article.title;
    const std::string line = article.line;
    std::string downs;
    for (int k = 0; k < article.index; ++k) downs += key::Down;
    readers[i].steps = {
        {MenuUp, false, key::Down + key::Enter},
        {[](Terminal& t) { return CatalogueShows(t, text::FirstArticle); }, false, downs + key::Enter},
        // The header is up once the catalogue is gone and the title is there.
        {[title](Terminal& t) { return !CatalogueShows(t, text::FirstArticle) && Has(t, title); }, true, key::CtrlS},
        {[](Terminal& t) { return t.ScreenHas(text::SavePrompt); }, true, "reader" + std::to_string(i) + ".txt\r"},
        {[](Terminal&) { return true; }, true, "y"},
        {[saved, title](Terminal& t) { return Exists(saved) && !t.ScreenHas(text::SavePrompt) && Has(t, title); }, true,
         key::Esc},
        // Back in the catalogue, the bar starts at the article just read.
        {[line](Terminal& t) { return CatalogueShows(t, line); }, false, "x"},
    };
  }
  Options options = Make();
  options.copy_executable = false;  // the executable is busy once the first reader runs
  for (Reader& reader : readers) reader.term = std::make_unique<Terminal>(options);

  const long deadline = NowMs() + 120000;
  bool all_done = false;
  while (!all_done && NowMs() < deadline) {
    all_done = true;
    for (Reader& reader : readers) {
      Terminal& term = *reader.term;
      term.Pump(1);
      const long now = NowMs();
      if (term.Output().size() != reader.seen) {
        reader.seen = term.Output().size();
        reader.changed = now;
      }
      if (reader.next == reader.steps.size()) continue;
      all_done = false;
      const Step& step = reader.steps[reader.next];
      if (step.ready(term) && (!step.settle || now - reader.changed >= 400)) {
        term.Type(step.keys);
        reader.changed = now;
        ++reader.next;
      }
    }
  }
  for (int i = 0; i < kReaders; ++i) {
    Reader& reader = readers[i];
    EXPECT_EQ(reader.next, reader.steps.size()) << "reader " << i << " stuck\n" << reader.term->ScreenText();
    if (reader.next != reader.steps.size()) reader.term->Type("x");
    EXPECT_EQ(reader.term->WaitExit(20000), 0) << "reader " << i;
    EXPECT_TRUE(reader.term->SettingsRestored()) << "reader " << i;
  }
  std::vector<std::string> kept;
  for (int i = 0; i < kReaders; ++i) {
    const std::string name = "reader" + std::to_string(i) + ".txt";
    kept.push_back(name);
    const std::string expected = ExpectedSave(ResourceDir() + "/" + kFirstArticles[i % 5].key + ".txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ReadFile(program_ + "/" + name), expected) << name;
  }
  readers.clear();
  ExpectNothingLeft(kept);
}

}  // namespace
