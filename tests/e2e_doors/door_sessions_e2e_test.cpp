// Callers of a bulletin board meeting the real vesk: as a DOOR32 socket door
// behind a telnet client, with the limits of a visit, with nothing written on
// the board's machine, several nodes at once, and with broken drop files.
#include <gtest/gtest.h>
#include <libtelnet.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "telnet_caller.h"

namespace {

using doors::CallerOptions;
using doors::Door32;
using doors::TelnetCaller;
using e2e::ListDir;
using e2e::ReadFile;
using e2e::WriteFile;

const std::string kMenu = "e x i t";
const std::string kCredit = "ansi by Pallid/Qent!";
const std::string kDown = "\x1b[B";

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = e2e::MakeTempDir("doors");
    program_ = root_ + "/program";
    node_ = root_ + "/node1";
    tmp_ = root_ + "/tmp";
    for (const std::string& dir : {program_, node_, tmp_}) mkdir(dir.c_str(), 0700);
  }
  void TearDown() override { e2e::RemoveTree(root_); }

  CallerOptions Door(const std::string& drop_file, std::vector<std::string> more = {}) const {
    CallerOptions options;
    options.program_dir = program_;
    options.args = {"--door", drop_file};
    options.args.insert(options.args.end(), more.begin(), more.end());
    options.env = {{"TMPDIR", tmp_}, {"SDL_AUDIODRIVER", "dummy"}};
    return options;
  }

  std::string WriteDrop(const std::string& text, const std::string& name = "door32.sys") const {
    const std::string path = node_ + "/" + name;
    WriteFile(path, text);
    return path;
  }

  // The program's folder holds vesk alone, the temporary folder nothing.
  void ExpectNothingLeft() const {
    EXPECT_EQ(ListDir(program_), std::vector<std::string>{"vesk"});
    EXPECT_TRUE(ListDir(tmp_).empty()) << ListDir(tmp_).size() << " entries left in TMPDIR";
  }

  std::string root_, program_, node_, tmp_;
};

// The menu's bar waves for as long as it waits: shown, then a moment to settle.
bool AtMenu(TelnetCaller& caller, int timeout_ms = 20000) {
  if (!caller.WaitForText(kMenu, timeout_ms)) return false;
  caller.Pump(300);
  return true;
}

TEST_F(DoorTest, SocketDoorGreetsTheCallerAndThanksThemOnTheWayOut) {
  TelnetCaller caller(Door(WriteDrop(Door32("nightowl", 30, 1))));
  ASSERT_TRUE(caller.WaitForText("welcome, nightowl!")) << caller.ScreenText();
  // On the logo, in blank cells: the credit under the art is still whole.
  EXPECT_TRUE(caller.WaitForText(kCredit)) << caller.ScreenText();
  // The door asked the caller's client for its window size.
  EXPECT_TRUE(caller.Asked(TELNET_DO, TELNET_TELOPT_NAWS));
  ASSERT_TRUE(AtMenu(caller)) << caller.ScreenText();
  caller.Type("x");
  ASSERT_EQ(caller.WaitExit(), 0);
  EXPECT_TRUE(caller.ScreenHas(">  VESK emag.")) << caller.ScreenText();
  EXPECT_TRUE(caller.ScreenHas("thanks for reading, nightowl!")) << caller.ScreenText();
  EXPECT_EQ(caller.ErrorText(), "");
  ExpectNothingLeft();
}

TEST_F(DoorTest, AnFfGlyphCrossesTheTelnetLineAsOneGlyph) {
  // A BBS client shows every byte as a code page 437 glyph; the probe finds
  // that out, and the handle's glyph 255 (a hard blank) goes out raw. On the
  // wire it must be doubled, or the client would take it for a command and
  // swallow the letter after it.
  CallerOptions options =
      Door(WriteDrop(Door32("zero\xff"
                            "cool",
                            30, 1)));
  options.cp437_screen = true;
  TelnetCaller caller(options);
  ASSERT_TRUE(caller.WaitForText("welcome, zero")) << caller.ScreenText();
  caller.Pump(300);
  const std::string screen = caller.ScreenText();
  EXPECT_NE(screen.find("welcome, zero\xc2\xa0"
                        "cool!"),
            std::string::npos)
      << screen;
  EXPECT_NE(caller.Received().find("zero\xff"
                                   "cool"),
            std::string::npos);
  ASSERT_TRUE(AtMenu(caller)) << caller.ScreenText();
  caller.Type("x");
  EXPECT_EQ(caller.WaitExit(), 0);
}

TEST_F(DoorTest, WindowSizesOfAnyFigureKeepTheSessionGoing) {
  TelnetCaller caller(Door(WriteDrop(Door32("sizer", 30, 1))));
  ASSERT_TRUE(AtMenu(caller)) << caller.ScreenText();
  for (auto [columns, rows] : {std::pair{132, 50}, std::pair{0, 0}, std::pair{65535, 65535}, std::pair{80, 24}}) {
    caller.SendWindowSize(columns, rows);
    caller.Pump(100);
  }
  // Telnet garbage on top: commands, a cut subnegotiation, a lone IAC, and a
  // window size whose end never comes: the keys after it still do.
  caller.SendRaw(std::string("\xff\xf1\xff\xf6\xff\xfa\x18\x00junk\xff\xf0\xff\x05", 16));
  caller.SendRaw(std::string("\xff\xfa\x1f\x00\x50\x00\x19", 7));
  caller.Type(kDown);
  caller.Enter();  // the articles catalogue
  ASSERT_TRUE(caller.WaitForText("da news")) << caller.ScreenText();
  caller.Type("x");
  EXPECT_EQ(caller.WaitExit(), 0);
  ExpectNothingLeft();
}

// Where the menu's "e x i t" stands on the caller's screen.
bool FindOnScreen(const TelnetCaller& caller, const std::string& text, int rows, int& col, int& row) {
  for (row = 1; row <= rows; ++row) {
    const std::string line = caller.RowText(row);
    const std::size_t at = line.find(text);
    if (at == std::string::npos) continue;
    // Columns count glyphs: the UTF-8 bytes before the text, one glyph each.
    col = 1;
    for (std::size_t i = 0; i < at; ++i)
      if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;
    return true;
  }
  return false;
}

TEST_F(DoorTest, TheCallersWindowSizeMovesThePage) {
  TelnetCaller caller(Door(WriteDrop(Door32("wide", 30, 1))));
  ASSERT_TRUE(AtMenu(caller)) << caller.ScreenText();
  int col80 = 0, row25 = 0;
  ASSERT_TRUE(FindOnScreen(caller, kMenu, 25, col80, row25)) << caller.ScreenText();
  // A larger window: the page is drawn again in its middle.
  caller.Resize(35, 120);
  int col = 0, row = 0;
  ASSERT_TRUE(caller.WaitFor([&] { return FindOnScreen(caller, kMenu, 35, col, row) && col == col80 + 20; }))
      << caller.ScreenText();
  EXPECT_EQ(row, row25 + 5);
  // Back to 80x25, through the figures that carry no size.
  caller.SendWindowSize(0, 0);
  caller.Resize(25, 80);
  ASSERT_TRUE(caller.WaitFor([&] { return FindOnScreen(caller, kMenu, 25, col, row) && col == col80; }))
      << caller.ScreenText();
  EXPECT_EQ(row, row25);
  caller.Type("x");
  EXPECT_EQ(caller.WaitExit(), 0);
}

TEST_F(DoorTest, HangingUpEndsTheDoorAtOnceAndLeavesNothing) {
  TelnetCaller caller(Door(WriteDrop(Door32("gone", 30, 1))));
  ASSERT_TRUE(AtMenu(caller)) << caller.ScreenText();
  EXPECT_FALSE(ListDir(tmp_).empty());  // the private scratch folder, while it runs
  caller.HangUp();
  EXPECT_EQ(caller.WaitExit(5000), 0);
  ExpectNothingLeft();
}

TEST_F(DoorTest, HangingUpWhileTheLogoIsDrawnEndsTheDoorToo) {
  // Slow drawing: the door is writing, not reading, when the caller goes.
  TelnetCaller caller(Door(WriteDrop(Door32("gone", 30, 1)), {"--cp437", "200"}));
  ASSERT_TRUE(caller.WaitFor([&] { return caller.Received().size() > 200; })) << caller.ScreenText();
  caller.HangUp();
  EXPECT_EQ(caller.WaitExit(5000), 0);
  ExpectNothingLeft();
}

TEST_F(DoorTest, AFloodOfKeysIsTakenInStride) {
  TelnetCaller caller(Door(WriteDrop(Door32("flood", 30, 1))));
  ASSERT_TRUE(AtMenu(caller)) << caller.ScreenText();
  std::string keys;
  for (int i = 0; i < 200; ++i) keys += kDown;
  caller.SendRaw(keys + "x");
  EXPECT_EQ(caller.WaitExit(30000), 0) << caller.ScreenText();
  EXPECT_TRUE(caller.ScreenHas("thanks for reading, flood!")) << caller.ScreenText();
  ExpectNothingLeft();
}

TEST_F(DoorTest, IdleLimitWarnsThenLetsTheCallerGo) {
  // 0.1 minutes: a notice at half time, the end at six seconds.
  TelnetCaller caller(Door(WriteDrop(Door32("sleepy", 30, 1)), {"--idle", "0.1"}));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(caller.WaitForText("still there? press a key", 8000)) << caller.ScreenText();
  ASSERT_EQ(caller.WaitExit(10000), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::seconds(5));
  EXPECT_TRUE(caller.ScreenHas("no key for 6 seconds: the line is let go.")) << caller.ScreenText();
  EXPECT_TRUE(caller.ScreenHas(">  VESK emag.")) << caller.ScreenText();
  ExpectNothingLeft();
}

TEST_F(DoorTest, AKeyStartsTheIdleCountAgain) {
  TelnetCaller caller(Door(WriteDrop(Door32("awake", 30, 1)), {"--idle", "0.1"}));
  ASSERT_TRUE(caller.WaitForText("still there? press a key", 8000)) << caller.ScreenText();
  caller.Type(kDown);  // moves the highlight, nothing else
  // The notice goes with the key, and the first limit passes without an end.
  EXPECT_TRUE(caller.WaitFor([&] { return !caller.ScreenHas("still there?"); }, 1500)) << caller.ScreenText();
  caller.Pump(3500);
  EXPECT_EQ(caller.WaitExit(500), -1);
  ASSERT_EQ(caller.WaitExit(10000), 0);
  EXPECT_TRUE(caller.ScreenHas("the line is let go")) << caller.ScreenText();
}

TEST_F(DoorTest, TimeLimitOfTheDropFileOrTheSysopEndsTheVisit) {
  // The sysop's 0.1 minutes are shorter than the 30 the board gives.
  TelnetCaller caller(Door(WriteDrop(Door32("late", 30, 1)), {"--time", "0.1"}));
  // Under two minutes left: the notice comes at once.
  ASSERT_TRUE(caller.WaitForText("seconds of your time left", 5000)) << caller.ScreenText();
  ASSERT_EQ(caller.WaitExit(10000), 0);
  EXPECT_TRUE(caller.ScreenHas("your time is up: back to the board you go.")) << caller.ScreenText();
  EXPECT_TRUE(caller.ScreenHas("thanks for reading, late!")) << caller.ScreenText();
  ExpectNothingLeft();
}

TEST_F(DoorTest, ANoticeStaysUpOverTheNextScreen) {
  // 18 seconds: the time notice comes at once and is shown for 15 of them.
  TelnetCaller caller(Door(WriteDrop(Door32("reader", 30, 1)), {"--time", "0.3"}));
  ASSERT_TRUE(AtMenu(caller)) << caller.ScreenText();
  ASSERT_TRUE(caller.WaitForText("of your time left")) << caller.ScreenText();
  // The catalogue's screen is drawn over the whole page, the notice's row too.
  caller.Type(kDown);
  caller.Enter();
  ASSERT_TRUE(caller.WaitForText("da news")) << caller.ScreenText();
  EXPECT_TRUE(caller.WaitFor([&] { return caller.RowText(25).find("of your time left") != std::string::npos; }, 3000))
      << caller.ScreenText();
  caller.Type("x");
  EXPECT_EQ(caller.WaitExit(), 0);
}

TEST_F(DoorTest, NoPlayerIsWrittenOrLoadedForCallers) {
  TelnetCaller caller(Door(WriteDrop(Door32("listener", 30, 1))));
  ASSERT_TRUE(AtMenu(caller)) << caller.ScreenText();
  const std::string maps = ReadFile("/proc/" + std::to_string(caller.Pid()) + "/maps");
  EXPECT_EQ(maps.find("bassmod"), std::string::npos);
  EXPECT_EQ(maps.find("libSDL2"), std::string::npos);
  EXPECT_EQ(ListDir(program_), std::vector<std::string>{"vesk"});
  for (const std::string& folder : ListDir(tmp_))
    for (const std::string& name : ListDir(tmp_ + "/" + folder)) EXPECT_NE(name, "bassmod.so") << folder;
  caller.Type("x");
  EXPECT_EQ(caller.WaitExit(), 0);
}

TEST_F(DoorTest, MusicForCallersOnlyWhenTheSysopAsksForIt) {
  TelnetCaller caller(Door(WriteDrop(Door32("listener", 30, 1)), {"--music"}));
  ASSERT_TRUE(AtMenu(caller)) << caller.ScreenText();
  const std::string maps = ReadFile("/proc/" + std::to_string(caller.Pid()) + "/maps");
  EXPECT_NE(maps.find("bassmod.so"), std::string::npos);
  // The player went into the private folder, not next to the program.
  EXPECT_EQ(ListDir(program_), std::vector<std::string>{"vesk"});
  caller.Type("x");
  EXPECT_EQ(caller.WaitExit(), 0);
  ExpectNothingLeft();
}

TEST_F(DoorTest, CtrlSInTheViewerSaysSavingIsOffAndWritesNothing) {
  TelnetCaller caller(Door(WriteDrop(Door32("saver", 30, 1))));
  ASSERT_TRUE(AtMenu(caller)) << caller.ScreenText();
  caller.Type(kDown);
  caller.Enter();
  ASSERT_TRUE(caller.WaitForText("da news")) << caller.ScreenText();
  caller.Pump(500);
  caller.Enter();
  ASSERT_TRUE(caller.WaitForText("news from the scene")) << caller.ScreenText();
  caller.Pump(500);
  const std::string key_row = caller.RowText(25);
  caller.Type("\x13");
  ASSERT_TRUE(caller.WaitForText("saving is off for callers")) << caller.ScreenText();
  caller.Pump(300);
  EXPECT_FALSE(caller.ScreenHas("Enter Filename:")) << caller.ScreenText();
  // Any key puts the key row back as it was.
  caller.Type(kDown);
  ASSERT_TRUE(caller.WaitFor([&] { return caller.RowText(25) == key_row; })) << caller.ScreenText();
  // The help window says so too.
  caller.Type("\x1bOP");
  ASSERT_TRUE(caller.WaitForText("CTRL + S         : saving is off for callers")) << caller.ScreenText();
  caller.Type(" ");
  caller.Pump(300);
  EXPECT_EQ(ListDir(program_), std::vector<std::string>{"vesk"});
  EXPECT_EQ(ListDir(node_), std::vector<std::string>{"door32.sys"});
  caller.Type("\x1b");  // back to the catalogue, whose hotkeys end the visit
  ASSERT_TRUE(caller.WaitForText("enter read")) << caller.ScreenText();
  caller.Pump(500);
  caller.Type("x");
  EXPECT_EQ(caller.WaitExit(), 0) << caller.ScreenText();
  ExpectNothingLeft();
}

TEST_F(DoorTest, ThreeNodesAtOnceKeepTheirOwnScratchFolders) {
  std::vector<std::unique_ptr<TelnetCaller>> callers;
  for (int node = 1; node <= 3; ++node) {
    const std::string folder = root_ + "/node" + std::to_string(node);
    mkdir(folder.c_str(), 0700);
    const std::string drop = folder + "/door32.sys";
    WriteFile(drop, Door32("caller" + std::to_string(node), 30, node));
    callers.push_back(std::make_unique<TelnetCaller>(Door(drop)));
  }
  for (auto& caller : callers) ASSERT_TRUE(AtMenu(*caller)) << caller->ScreenText();
  // Each run has a folder of its own, private to it.
  const std::vector<std::string> folders = ListDir(tmp_);
  ASSERT_EQ(folders.size(), 3u);
  for (const std::string& folder : folders) {
    struct stat info {};
    ASSERT_EQ(stat((tmp_ + "/" + folder).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    EXPECT_FALSE(ListDir(tmp_ + "/" + folder).empty()) << folder;  // the menu screen of that run
  }
  EXPECT_EQ(ListDir(program_), std::vector<std::string>{"vesk"});
  // One of them reads an article while the others stay in the menu.
  callers[1]->Type(kDown);
  callers[1]->Enter();
  ASSERT_TRUE(callers[1]->WaitForText("da news")) << callers[1]->ScreenText();
  for (auto& caller : callers) caller->Type("x");
  for (std::size_t i = 0; i < callers.size(); ++i) {
    EXPECT_EQ(callers[i]->WaitExit(), 0);
    EXPECT_TRUE(callers[i]->ScreenHas("thanks for reading, caller" + std::to_string(i + 1) + "!"));
  }
  ExpectNothingLeft();
}

TEST_F(DoorTest, StdioDoorWithAnOldDoorSysRunsOnTheTerminalInAscii) {
  // The 31-line DOOR.SYS: no socket, so the board's terminal is vesk's; NG asks
  // for plain ASCII screens.
  WriteFile(node_ + "/door.sys", ReadFile(std::string(VESK_DROP_FIXTURES) + "/wildcat/door.sys"));
  e2e::Options options;
  options.program_dir = program_;
  options.args = {"--door", node_ + "/door.sys", "--utf8"};
  options.env = {{"TMPDIR", tmp_}};
  e2e::Terminal term(options);
  ASSERT_TRUE(term.WaitForText("welcome, Bob Ferris!", 20000)) << term.ScreenText();
  ASSERT_TRUE(term.WaitForText(kMenu, 20000)) << term.ScreenText();
  term.Pump(300);
  // ASCII screens: nothing on the menu but printable ASCII.
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) EXPECT_LT(term.Glyph(col, row), 128u) << col << "," << row;
  EXPECT_EQ(ListDir(program_), std::vector<std::string>{"vesk"});
  term.Type("x");
  ASSERT_EQ(term.WaitExit(), 0);
  EXPECT_TRUE(term.ScreenHas("thanks for reading, Bob Ferris!")) << term.ScreenText();
  EXPECT_TRUE(term.SettingsRestored());
  ExpectNothingLeft();
}

// A broken drop file: one line on standard error, status 1, not a byte for the
// terminal, its settings as they were, nothing left behind.
struct BadDrop {
  const char* what;
  std::string bytes;  // empty with `missing`: no file at all
  bool missing;
  const char* says;
};

class BadDropFileTest : public DoorTest, public ::testing::WithParamInterface<BadDrop> {};

TEST_P(BadDropFileTest, OneLineOnStandardErrorAndTheTerminalUntouched) {
  const BadDrop& bad = GetParam();
  const std::string drop = node_ + "/door32.sys";
  if (!bad.missing) WriteFile(drop, bad.bytes);
  e2e::Options options;
  options.program_dir = program_;
  options.args = {"--door", drop};
  options.env = {{"TMPDIR", tmp_}};
  e2e::Terminal term(options);
  ASSERT_EQ(term.WaitExit(), 1) << bad.what;
  term.Pump(100);
  const std::string expected = "vesk: " + drop + ": " + bad.says;
  // Standard error is the terminal here: the one line is all it got.
  EXPECT_EQ(term.Output().substr(0, expected.size()), expected) << bad.what;
  EXPECT_EQ(term.Output().find('\x1b'), std::string::npos) << bad.what;
  EXPECT_EQ(term.Output().find('\n'), term.Output().size() - 1) << bad.what;
  EXPECT_TRUE(term.SettingsRestored()) << bad.what;
  ExpectNothingLeft();
}

std::string Lines(std::vector<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Each, BadDropFileTest,
    ::testing::Values(
        BadDrop{"missing", "", true, "no such file or directory"}, BadDrop{"empty", "", false, "the file is empty"},
        BadDrop{"cut short", Lines({"2", "5", "38400", "BBS"}), false, "DOOR32.SYS cut short: 4 lines"},
        BadDrop{"binary",
                std::string("\x7f"
                            "ELF\x02\x01\x01\x00\x00\x00\x00\x00",
                            12),
                false, "not a text file"},
        BadDrop{"megabyte lines", "2\r\n" + std::string(2 * 1024 * 1024, 'A') + "\r\n", false, "too large"},
        BadDrop{"handle that is not open", Lines({"2", "57", "0", "BBS", "1", "N", "h", "10", "30", "1", "1"}), false,
                "line 2: handle 57 is not an open socket"},
        BadDrop{"handle that is the terminal", Lines({"2", "0", "0", "BBS", "1", "N", "h", "10", "30", "1", "1"}),
                false, "line 2: handle 0 is not an open socket"}),
    [](const ::testing::TestParamInfo<BadDrop>& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST_F(DoorTest, ABadCommandLineIsRefusedTheSameWay) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--door"}, {"--time", "soon"}, {"--idle", "-1"}, {"--telnet"}}) {
    e2e::Options options;
    options.program_dir = program_;
    options.args = args;
    options.env = {{"TMPDIR", tmp_}};
    e2e::Terminal term(options);
    ASSERT_EQ(term.WaitExit(), 1) << args[0];
    term.Pump(100);
    EXPECT_EQ(term.Output().rfind("vesk: " + args[0] + ": ", 0), 0u) << term.Output();
    EXPECT_EQ(term.Output().find('\x1b'), std::string::npos) << args[0];
    EXPECT_TRUE(term.SettingsRestored());
  }
  ExpectNothingLeft();
}

}  // namespace
