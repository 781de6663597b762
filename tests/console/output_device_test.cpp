#include "console/output_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "console_fixture.h"

using OutputDevice = ConsoleFixture;

TEST_F(OutputDevice, ConstructionHidesTheCursorNamesTheColoursAndClears) {
  delete ConOut;
  Drain();
  ConOut = new TOutput(true, out_pipe_[1]);
  // No character set is chosen before the output's encoding is known; a pipe
  // gets no alternate screen.
  EXPECT_EQ(Drain(), "\x1b[?25l\x1b[0;37;40m\x1b[2J\x1b[1;1H");
  EXPECT_EQ(ConOut->CurAttr, 7);
  EXPECT_EQ(ConOut->CellCharAt(80, 25), ' ');
}

TEST_F(OutputDevice, ThePcCharacterSetOnlyForRawOutput) {
  ConOut->ResetRendition();
  EXPECT_EQ(Drain(), "\x1b(U\x1b[0;37;40m");
  ConOut->SetUtf8(true);
  ConOut->ResetRendition();
  EXPECT_EQ(Drain(), "\x1b[0;37;40m");
}

TEST_F(OutputDevice, LeavingThePageUndoesWhatItChanged) {
  ConOut->SetSyncSupported(true);
  ConOut->BeginInstant();
  ConOut->PutText("x");
  ConOut->LeavePage();
  std::string sent = Drain();
  EXPECT_NE(sent.find("x\x1b[?2026l\x1b[r\x1b[?25h\x1b(B\x1b[0m"), std::string::npos) << sent;
  EXPECT_FALSE(ConOut->PageShown());
  // Afterwards lines go out as they are, line ends included.
  ConOut->PutTextLine("bye");
  EXPECT_EQ(Drain(), "bye\r\n");
  ConOut->LeavePage();
  EXPECT_EQ(Drain(), "");
}

// Each attribute change in both encodings: bright foregrounds bold in raw code
// page 437 and SGR 90-97 in UTF-8; the background always named.
TEST_F(OutputDevice, AttributeEscapesNameTheBackgroundAndBrightColoursByMode) {
  const struct {
    std::uint8_t from, to;
    const char* raw;
    const char* utf8;
  } cases[] = {
      {7, 7, "", ""},
      {7, 14, "\x1b[1;33;40m", "\x1b[93;40m"},
      {14, 15, "\x1b[37;40m", "\x1b[97;40m"},
      {14, 6, "\x1b[0;33;40m", "\x1b[33;40m"},
      {7, 8, "\x1b[1;30;40m", "\x1b[90;40m"},
      {7, 23, "\x1b[44m", "\x1b[44m"},
      {7, 159, "\x1b[1;5;44m", "\x1b[97;5;44m"},
      {159, 31, "\x1b[0;1;37;44m", "\x1b[0;97;44m"},
      {7, 4, "\x1b[31;40m", "\x1b[31;40m"},
      {7, 0x70, "\x1b[30;47m", "\x1b[30;47m"},
      {0x87, 0x07, "\x1b[0;37;40m", "\x1b[0;37;40m"},
      {0x1F, 0x1F, "", ""},
  };
  for (const auto& c : cases) {
    for (bool utf8 : {false, true}) {
      ConOut->SetUtf8(utf8);
      ConOut->CurAttr = c.from;
      EXPECT_EQ(ConOut->AttributeEscape(c.to), utf8 ? c.utf8 : c.raw)
          << int(c.from) << " -> " << int(c.to) << (utf8 ? " utf-8" : " raw");
    }
  }
}

TEST_F(OutputDevice, SelectingTheCurrentAttributeSendsNothing) {
  ConOut->SelectAttribute(7);
  ConOut->SelectAttribute(14);
  ConOut->SelectAttribute(14);
  ConOut->Flush();
  EXPECT_EQ(Drain(), "\x1b[1;33;40m");
}

TEST_F(OutputDevice, BufferFlushesOnlyAtItsFlushPoints) {
  unsigned long before = ConOut->WriteCalls();
  ConOut->Enqueue(std::string(1023, 'a'));
  EXPECT_EQ(Drain(), "");
  EXPECT_EQ(ConOut->WriteCalls(), before);
  ConOut->SelectAttribute(12);  // its first byte is the 1024th
  EXPECT_EQ(ConOut->WriteCalls(), before + 1);
  EXPECT_EQ(Drain(), std::string(1023, 'a') + "\x1b");
  ConOut->EraseLineTail();  // attribute changes and line erases wait
  EXPECT_EQ(Drain(), "");
  ConOut->Flush();
  EXPECT_EQ(ConOut->WriteCalls(), before + 2);
  EXPECT_EQ(Drain(), "[1;31;40m\x1b[K");
}

TEST_F(OutputDevice, ExactlyFullBufferIsWrittenAtOnce) {
  unsigned long before = ConOut->WriteCalls();
  ConOut->Enqueue(std::string(1024, 'b'));
  EXPECT_EQ(ConOut->WriteCalls(), before + 1);
  EXPECT_EQ(Drain(), std::string(1024, 'b'));
}

TEST_F(OutputDevice, EightyCharactersWrapAndFlush) {
  ConOut->PlaceCursor(1, 5);
  Drain();
  for (int i = 0; i < 80; ++i) ConOut->PutCharacter('x');
  EXPECT_EQ(ConOut->CurCol, 1);
  EXPECT_EQ(ConOut->CurRow, 6);
  EXPECT_EQ(Drain(), std::string(80, 'x'));
  EXPECT_EQ(ConOut->CellCharAt(80, 5), 'x');
}

TEST_F(OutputDevice, LineFeedOnLastRowKeepsMirror) {
  ConOut->PlaceCursor(3, 25);
  ConOut->PutCharacter('q');
  TConsoleScreenRec before = ConOut->Cells;
  ConOut->PutCharacter('\n');
  EXPECT_EQ(ConOut->CurRow, 25);
  EXPECT_EQ(ConOut->CurCol, 4);
  EXPECT_EQ(std::memcmp(&before, &ConOut->Cells, sizeof before), 0);
  ConOut->PlaceCursor(80, 25);
  ConOut->PutCharacter('z');  // a wrap on row 25 stays on row 25
  EXPECT_EQ(ConOut->CurRow, 25);
  EXPECT_EQ(ConOut->CurCol, 1);
}

TEST_F(OutputDevice, CursorPlacementIsClamped) {
  ConOut->PlaceCursor(0, 30);
  EXPECT_EQ(Drain(), "\x1b[25;1H");
  EXPECT_EQ(ConOut->CurCol, 1);
  EXPECT_EQ(ConOut->CurRow, 25);
  ConOut->PlaceCursor(200, -4);
  EXPECT_EQ(Drain(), "\x1b[1;80H");
}

TEST_F(OutputDevice, ControlBytesInTheMirror) {
  ConOut->PlaceCursor(1, 2);
  ConOut->PutText("ab");
  ConOut->PutCharacter(8);
  EXPECT_EQ(ConOut->CurCol, 2);
  EXPECT_EQ(ConOut->CellCharAt(2, 2), 'b');  // a backspace never blanks
  ConOut->PlaceCursor(1, 3);
  ConOut->PutCharacter(8);
  EXPECT_EQ(ConOut->CurCol, 1);
  ConOut->PutCharacter(27);  // an escape byte takes a cell like a letter
  EXPECT_EQ(ConOut->CellCharAt(1, 3), 27);
  EXPECT_EQ(ConOut->CurCol, 2);
  ConOut->Flush();
  // The terminal is only ever sent what shows: no backspace, and a blank for
  // the escape byte, which would act on the terminal instead.
  std::string sent = Drain();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\b'), 0);
  EXPECT_NE(sent.find("\x1b[3;1H "), std::string::npos) << sent;
}

TEST_F(OutputDevice, PutTextLineOf255CharactersHasNoLineEnd) {
  ConOut->PlaceCursor(1, 1);
  Drain();
  ConOut->PutTextLine(ShortStr(std::string(255, 'y')));
  ConOut->Flush();
  // The page never wraps on the terminal: each new row gets its own position.
  std::string sent = Drain();
  EXPECT_EQ(sent, std::string(80, 'y') + "\x1b[2;1H" + std::string(80, 'y') + "\x1b[3;1H" + std::string(80, 'y') +
                      "\x1b[4;1H" + std::string(15, 'y'));
  EXPECT_EQ(ConOut->CurRow, 4);
  EXPECT_EQ(ConOut->CurCol, 16);
  ConOut->PutTextLine("ok");
  EXPECT_EQ(Drain(), "ok");
  EXPECT_EQ(ConOut->CurRow, 5);
  EXPECT_EQ(ConOut->CurCol, 1);
}

TEST_F(OutputDevice, PutTextAtPutsAttributeAndCursorBack) {
  ConOut->PlaceCursor(4, 4);
  ConOut->PutTextAt(10, 2, 0x1E, "hi");
  EXPECT_EQ(ConOut->CellCharAt(10, 2), 'h');
  EXPECT_EQ(ConOut->CellAttrAt(11, 2), 0x1E);
  EXPECT_EQ(ConOut->CurAttr, 7);
  EXPECT_EQ(ConOut->CurCol, 4);
  EXPECT_EQ(ConOut->CurRow, 4);
}

TEST_F(OutputDevice, FullSnapshotRestoresColumnsOneTo79) {
  for (int y = 1; y <= 25; ++y) ConOut->PutTextAt(1, y, 0x1F, ShortStr(std::string(80, 'a' + (y % 26))));
  TConsoleImageRec image;
  ConOut->SnapshotScreen(image);
  EXPECT_EQ(image.RectRight, 79);
  ConOut->EraseDisplay();
  ConOut->PutTextAt(80, 7, 0x4E, "!");
  Drain();
  ConOut->RestoreSnapshot(image);
  EXPECT_EQ(ConOut->CellCharAt(79, 7), 'h');
  EXPECT_EQ(ConOut->CellAttrAt(79, 7), 0x1F);
  EXPECT_EQ(ConOut->CellCharAt(80, 7), '!');  // column 80 is left alone
  EXPECT_EQ(ConOut->CellCharAt(80, 8), ' ');
  std::string sent = Drain();
  EXPECT_NE(sent.find("\x1b[25;1H"), std::string::npos);
  EXPECT_EQ(sent.find(std::string(80, 'h')), std::string::npos);
}

TEST_F(OutputDevice, AllZeroImageSetsAttributeZeroAndTheTopLeftCursor) {
  TConsoleImageRec image;
  std::memset(&image, 0, sizeof image);
  ConOut->RestoreSnapshot(image);
  EXPECT_EQ(ConOut->CurAttr, 0);
  EXPECT_EQ(ConOut->CurCol, 1);
  EXPECT_EQ(ConOut->CurRow, 1);
  std::string sent = Drain();
  // Its one cell lies off the page, so only the cursor and attribute go out.
  EXPECT_EQ(sent, "\x1b[1;1H\x1b[30;40m\x1b[1;1H");
}

TEST_F(OutputDevice, NotLiveDiscardsButMirrors) {
  TOutput quiet(false, out_pipe_[1]);
  Drain();  // construction greeting goes out past the buffer
  quiet.PutTextAt(5, 5, 0x2A, "mirror");
  quiet.Flush();
  EXPECT_EQ(Drain(), "");
  EXPECT_EQ(quiet.CellCharAt(5, 5), 'm');
  EXPECT_EQ(quiet.CellAttrAt(10, 5), 0x2A);
}

TEST_F(OutputDevice, Utf8ModeTranslatesHighBytesOnly) {
  ConOut->SetUtf8(true);
  ConOut->PutText(
      "\xDB\xB0"
      "A");
  ConOut->SelectAttribute(0x0E);
  ConOut->Flush();
  EXPECT_EQ(Drain(),
            "\xE2\x96\x88\xE2\x96\x91"
            "A\x1b[93;40m");
  EXPECT_EQ(static_cast<unsigned char>(ConOut->CellCharAt(1, 1)), 0xDB);
}

// The page mapped onto windows of other sizes: where its cells go and that
// nothing lands past the window's last row or column.
TEST_F(OutputDevice, ThePageSitsCentredInALargerWindow) {
  ConOut->SetWindow(30, 100);
  EXPECT_EQ(ConOut->PageTop(), 3);
  EXPECT_EQ(ConOut->PageLeft(), 11);
  ConOut->PutTextAt(1, 1, 7, "ab");
  EXPECT_EQ(Drain(), "\x1b[3;11Hab\x1b[3;11H");
  ConOut->PlaceCursor(80, 25);
  EXPECT_EQ(Drain(), "\x1b[27;90H");
}

TEST_F(OutputDevice, ASmallerWindowCutsThePageAtItsEdges) {
  ConOut->SetWindow(24, 60);
  ConOut->PlaceCursor(55, 24);
  ConOut->PutText(std::string(30, 'c'));  // columns 55-84 of row 24, on to row 25
  ConOut->PlaceCursor(1, 25);
  ConOut->PutText("lost");
  std::string sent = Drain();
  EXPECT_EQ(sent, "\x1b[24;55H" + std::string(6, 'c'));
  EXPECT_EQ(ConOut->CellCharAt(80, 24), 'c');  // the mirror keeps the whole page
  EXPECT_EQ(ConOut->CellCharAt(4, 25), 't');
}

TEST_F(OutputDevice, ALineEraseErasesThePageRowOnlyAndTheMirrorFollows) {
  ConOut->PutTextAt(1, 2, 7, "keep that");
  ConOut->SetWindow(25, 100);
  ConOut->PlaceCursor(6, 2);
  Drain();
  ConOut->EraseLineTail();
  ConOut->Flush();
  EXPECT_EQ(Drain(), "\x1b[75X");  // not into the surround
  EXPECT_EQ(ConOut->CellCharAt(5, 2), ' ');
  EXPECT_EQ(ConOut->CellCharAt(4, 2), 'p');
}

TEST_F(OutputDevice, AClearInAColourKeepsTheSurroundBlack) {
  ConOut->SetWindow(26, 82);
  ConOut->SelectAttribute(0x1F);
  Drain();
  ConOut->EraseDisplay();
  std::string sent = Drain();
  EXPECT_NE(sent.find("\x1b[0;30;40m\x1b[2J\x1b[1;37;44m\x1b[1;2H\x1b[80X"), std::string::npos) << sent;
  EXPECT_NE(sent.find("\x1b[25;2H\x1b[80X"), std::string::npos);
  EXPECT_EQ(ConOut->CellAttrAt(80, 25), 0x1F);
}

TEST_F(OutputDevice, ARepaintDrawsTheMirrorAtTheNewPlaceInOneWrite) {
  ConOut->SetUtf8(true);
  ConOut->PutTextAt(80, 25, 0x1E, "\xDB");
  ConOut->SetWindow(25, 82);
  Drain();
  unsigned long before = ConOut->WriteCalls();
  ConOut->SetSyncSupported(true);
  ConOut->Repaint();
  EXPECT_EQ(ConOut->WriteCalls(), before + 1);
  std::string sent = Drain();
  EXPECT_EQ(sent.find("\x1b[?2026h\x1b[0;30;40m\x1b[2J\x1b[1;2H"), 0u) << sent;
  EXPECT_NE(sent.find("\x1b[25;2H" + std::string(79, ' ') + "\x1b[93;44m\xE2\x96\x88\x1b[37;40m\x1b[1;2H"),
            std::string::npos);
  EXPECT_EQ(sent.substr(sent.size() - 14), "\x1b[?25l\x1b[?2026l");
}

// The page on a pseudo-terminal, where a change of window size counts: the
// bytes queued after it are dropped, and the repaint or the way out must make
// good what they held besides cells.
class OutputOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    InstallResizeHandler();
    ConOut = new TOutput(true, slave_);
    ConOut->SetSyncSupported(true);
    Drain();
  }
  void TearDown() override {
    ConOut->ServiceResize();
    delete ConOut;
    ConOut = nullptr;
    signal(SIGWINCH, SIG_DFL);
    close(slave_);
    close(master_);
  }
  std::string Drain() { return ReadWaiting(master_); }
  // The window takes a new size, and the program is told as a terminal tells it.
  void Resize(int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    raise(SIGWINCH);
  }
  // Whether the terminal is out of synchronized output after `sent`.
  static bool SyncEnded(const std::string& sent) {
    const std::size_t begun = sent.rfind("\x1b[?2026h");
    const std::size_t ended = sent.rfind("\x1b[?2026l");
    return ended != std::string::npos && (begun == std::string::npos || ended > begun);
  }

  int master_ = -1;
  int slave_ = -1;
};

TEST_F(OutputOnTerminal, TheWayOutEndsAnUpdateWhoseEndAResizeDropped) {
  ConOut->BeginInstant();
  ConOut->PutText("x");
  std::string sent = Drain();
  ASSERT_FALSE(SyncEnded(sent) || sent.find("\x1b[?2026h") == std::string::npos) << "the update has begun";
  Resize(30, 100);
  ConOut->EndInstant();
  ConOut->LeavePage();
  sent += Drain();
  EXPECT_TRUE(SyncEnded(sent)) << sent;
}

// A window that answers 0x0 for its size gives the page no new place, yet what
// was dropped since the signal is drawn again, the end of the update with it.
TEST_F(OutputOnTerminal, AWindowWithoutASizeStillGetsWhatTheResizeDropped) {
  ConOut->BeginInstant();
  ConOut->PutTextAt(1, 1, 7, "x");
  Resize(0, 0);
  ConOut->PutTextAt(10, 5, 0x1E, "late");
  ConOut->EndInstant();
  EXPECT_TRUE(ConOut->ServiceResize());
  const std::string sent = Drain();
  EXPECT_NE(sent.find("\x1b[5;1H" + std::string(9, ' ') + "\x1b[1;33;44mlate"), std::string::npos) << sent;
  EXPECT_TRUE(SyncEnded(sent)) << sent;
  EXPECT_EQ(ConOut->WindowRows(), 25);
  EXPECT_EQ(ConOut->WindowCols(), 80);
}

namespace {
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

// VESK_MIRROR_FILE makes each repaint leave a copy of the mirror, for the tests
// that compare a terminal's window with it. A stray variable must cost no one a
// file: the copy goes only where no file is, or over the copy the run left.
TEST_F(OutputDevice, TheMirrorCopyNeverTakesAFileThatIsNotItsOwn) {
  char dir_template[] = "/tmp/vesk-mirror-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string target = dir + "/mirror.bin";
  const std::string victim = dir + "/victim.txt";
  const struct {
    const char* what;
    void (*place)(const std::string& target, const std::string& victim);
  } cases[] = {
      {"a file of someone's", [](const std::string& target, const std::string&) { std::ofstream(target) << "mine"; }},
      {"a link at the name", [](const std::string& target,
                                const std::string& victim) { ASSERT_EQ(symlink(victim.c_str(), target.c_str()), 0); }},
      {"a link at the scratch name",
       [](const std::string& target, const std::string& victim) {
         ASSERT_EQ(symlink(victim.c_str(), (target + ".part").c_str()), 0);
       }},
      {"a folder at the name",
       [](const std::string& target, const std::string&) { ASSERT_EQ(mkdir(target.c_str(), 0755), 0); }},
  };
  for (const auto& c : cases) {
    std::ofstream(victim) << "mine";
    c.place(target, victim);
    setenv("VESK_MIRROR_FILE", target.c_str(), 1);
    delete ConOut;
    ConOut = new TOutput(true, out_pipe_[1]);
    ConOut->PutTextAt(1, 1, 7, "page");
    ConOut->Repaint();
    ConOut->Repaint();
    EXPECT_TRUE(FileText(victim) == "mine") << c.what << ": the file a link points at";
    const std::string there = FileText(target);
    EXPECT_TRUE(there.empty() || there == "mine") << c.what << ": the file at the name";
    unlink((target + ".part").c_str());
    if (unlink(target.c_str()) != 0) rmdir(target.c_str());
  }
  // Where no file is, each repaint leaves its copy, over the one before.
  delete ConOut;
  ConOut = new TOutput(true, out_pipe_[1]);
  ConOut->Repaint();
  const std::string first = FileText(target);
  EXPECT_EQ(first.substr(0, first.find('\n')), "25 80 1 1");
  EXPECT_EQ(first.size(), first.find('\n') + 1 + 25 * 80 * 2);
  ConOut->PutTextAt(1, 1, 7, "page");
  ConOut->Repaint();
  const std::string second = FileText(target);
  std::string cells;  // glyph and attribute of the first four cells
  for (char ch : std::string("page")) cells += std::string{'\x07', ch};
  EXPECT_EQ(second.substr(second.find('\n') + 1, 8), cells);
  unsetenv("VESK_MIRROR_FILE");
  unlink(target.c_str());
  unlink(victim.c_str());
  rmdir(dir.c_str());
}
