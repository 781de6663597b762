// The catalogues and their tables.
#include "shell/catalogues.h"

#include <cstdint>

#include "ansi/ansi_display.h"
#include "console/console.h"
#include "shell/article.h"
#include "shell/hotkeys.h"
#include "shell/resources.h"
#include "shell/scratch_files.h"
#include "shell/screen_transition.h"
#include "shell/session.h"
#include "widgets/lightbar.h"

namespace {

// Runs a menu of articles from a constant table. RunCatalogue builds one lightbar item per table
// row plus a last item for going back, writes the catalogue screen to a scratch file, and then
// loops: draw the screen, run the bar, open the chosen article, draw again. A row's position in
// its table is also its position in the bar, which is what links a choice to its article. The two
// public functions differ in the Catalogue they pass and in the colour set afterwards.
struct CatalogueEntry {
  const char* line;  // as the lightbar shows it
  const char* key;   // the article's resource
  const char* title;
  const char* author;
  const char* category;
};

// ShowArticle also builds its scratch file names from the key, ddhex.txt and ddhex_hdr.ans for the
// first row, so a key has to be usable as a file name as well as a resource name.
const CatalogueEntry kTutors[] = {
    {"[avg] hex editing with dd", "ddhex", "hex editing with dd", "hexpatch.example.org", "cracking/programming"},
    {"[bgn] assembly lesson #3", "asmtut", "assembly x03 [basic]", "asmcorner.example.net", "programming"},
    {"[bgn] floppy memories", "floppies", "floppy memories", "vrel", "dos/vm"},
    {"[avg] cross compiling tips", "cross", "cross compiling tips", "vrel", "programming"},
    {"[bgn] enigma bbs installation in rpi", "enigmain", "enigma bbs installation in rpi", "vrel", "enigma/bbs"},
    {"[adv] fire demo", "fire", "fire demo", "morvet", "programming/demo"},
    {"[bgn] lines and circles", "lines", "lines and circles", "kaspell", "programming/demo"},
    {"[avg] framebuffer graphics for rpi", "firepi", "framebuffer graphics for rpi", "vrel", "demo/programming"},
    {"[avg] \"webapps\" with mystic bbs", "webapps", "\"webapps\" with mystic bbs", "vrel", "bbs/vps"},
};

// The last two put the source publication in the author field and the writer's
// handle in the category field: that is how the reprints are credited.
const CatalogueEntry kArticles[] = {
    {"da news", "news", "news from the scene", "vrel", "info/gossip"},
    {"dos in 2018?", "dosapps", "dos in 2018?", "vrel", "dos/retro"},
    {"interview with trelwiner", "trelwiner", "Interview with Trelwiner", "vrel", "Q&A"},
    {"8bit-ish graphic style", "bitgr", "8bit-ish graphic style", "vrel", "graphics"},
    {"python bbs... when?", "pythonbbs", "python bbs... when?", "vrel", "opinion/bbs"},
    {"dark web? dark bbs?", "fsbbs", "dark web? dark bbs?", "vrel", "opinion/bbs"},
    {"cross compile with dos?", "crossdos", "cross compile with dos?", "vrel", "opinion/bbs/programming"},
    {"zipslip and wwiv", "zipslip", "zipslip and wwiv", "vrel", "history/hack/attack"},
    {"beware of colourama", "colorama", "beware of colourama", "zentrova", "dwimo"},
    {"no phreak", "phreak", "no phreak", "tsunlabs", "dwimo"},
};

struct Catalogue {
  const CatalogueEntry* entries;
  std::int32_t count;
  const char* screen;       // resource of the catalogue screen, before the mode's suffix
  const char* screen_file;  // its scratch file
  std::uint8_t arrow_x;     // column of the arrow mark on row 21
  const char* ansi_hi;      // ANSI mode colours; ASCII mode is white and light grey
  const char* ansi_lo;
  std::uint8_t ansi_wave;
  std::uint8_t ansi_arrow;
};

// The count comes from the array itself, so a new row needs no other change; the nine rows of
// kTutors give 9.
const Catalogue kTutorsCatalogue = {
    kTutors, sizeof kTutors / sizeof kTutors[0], "tutors", "tutors.ans", 40, "|12|16", "|04|16", 12, 12};
const Catalogue kArticlesCatalogue = {
    kArticles, sizeof kArticles / sizeof kArticles[0], "articles", "articles.ans", 37, "|10|16", "|02|16", 10, 2};

void RunCatalogue(TSession& session, const Catalogue& catalogue) {
  std::int32_t remembered = 0;
  bool done = false;
  const bool ascii = session.Ascii();
  TBar bar;
  for (std::int32_t i = 0; i < catalogue.count; ++i) bar.AddItem(catalogue.entries[i].line);
  // This item lands at index count, 9 for the tutors, one past the last article.
  bar.AddItem("[ b a c k ]");
  bar.HiColor = ascii ? "|15|16" : catalogue.ansi_hi;
  bar.LoColor = ascii ? "|07|16" : catalogue.ansi_lo;
  bar.WaveLowerAttr = ascii ? 15 : catalogue.ansi_wave;
  bar.WaveUpperAttr = bar.WaveLowerAttr;
  bar.ShowArrows = true;
  bar.ArrowX = catalogue.arrow_x;
  bar.ArrowY = 21;
  bar.ArrowAttr = ascii ? 7 : catalogue.ansi_arrow;
  bar.ScrollAttr = 0;
  bar.ThumbAttr = ascii ? 7 : 8;
  bar.OnKey = HotkeysOf(session);

  // Written anew on every visit, in the mode of the moment.
  const std::string screen = session.Scratch.Path(catalogue.screen_file);
  WriteResourceToFile(catalogue.screen + session.AsciiSuffix, screen);
  // ShowArticle clears the console, so each pass draws the catalogue again from the file written
  // above.
  while (!done) {
    session.CurrentScreen = screen;
    ScreenTransition();
    DisplayAnsiFile(screen, 1000, session.PaceArgument);
    // Starting at the remembered item puts the reader back on the article just read; the first
    // pass starts at 0.
    std::int32_t result = bar.Run(18, 14, 44, 7, remembered < 0 ? 0 : remembered);
    // Escape leaves at once, whatever item the bar stands on.
    if (result == BarResult::Escape) break;
    remembered = bar.Current;
    // Index 9 in a table of nine is the back item and ends the loop; it must not reach the lookup
    // below, which would read past the table.
    if (remembered >= catalogue.count) {
      done = true;
    } else {
      const CatalogueEntry& entry = catalogue.entries[remembered];
      ShowArticle(session, entry.key, entry.title, entry.author, entry.category);
    }
  }
}

}  // namespace

void TutorsMenu(TSession& session) { RunCatalogue(session, kTutorsCatalogue); }

void ArticlesMenu(TSession& session) {
  RunCatalogue(session, kArticlesCatalogue);
  // Reached by both ways out of the catalogue, the back item and escape.
  SetForeground(7);
}
