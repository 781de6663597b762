// The keyboard on a pipe: key bytes as its readers take them, the rings, the
// waits, and the hooks through which the terminal's reports, the waits and the
// byte source reach the rest of the program.
#include "console/input_device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include <string>
#include <vector>

#include "console_fixture.h"

namespace {

class Keyboard : public ConsoleFixture {
 protected:
  void TearDown() override {
    SetWaitHook(nullptr);
    SetCursorReportSink(nullptr);
    SetModeReportSink(nullptr);
    SetInputReader(nullptr);
    SetInterruptHandler(nullptr);
    SetInputClosedHandler(nullptr);
    ConsoleFixture::TearDown();
  }
  std::vector<int> Keys(std::size_t count) {
    std::vector<int> keys;
    for (std::size_t i = 0; i < count; ++i) keys.push_back(GetKey());
    return keys;
  }
};

int g_waits = 0;
void CountWait() { ++g_waits; }

std::vector<std::string> g_reports;
void NoteCursor(int row, int col) { g_reports.push_back("cursor " + std::to_string(row) + ";" + std::to_string(col)); }
void NoteMode(int mode, int value) {
  g_reports.push_back("mode " + std::to_string(mode) + ";" + std::to_string(value));
}

}  // namespace

// The decoder's rows as the keyboard hands them out, byte by byte.
TEST_F(Keyboard, HandsOutExtendedKeysAsZeroAndTheirScanCode) {
  const struct {
    std::string typed;
    std::vector<int> keys;
  } cases[] = {
      {"a\x7f", {'a', 8}},
      {"\x1b[A\x1bOP", {0, 72, 0, 59}},
      {"\x1b[11~\x1b[P", {0, 59, 0, 83}},
      {"\x1b[17~x", {0, 64, 'x'}},
      {"\x1bx\x1bX", {0, 45, 'X', 27}},
      {"\x1b[Z\x1bOZq", {'q'}},  // sequences we do not know give nothing
      {"\x1b", {27}},
  };
  for (const auto& c : cases) {
    Type(c.typed);
    EXPECT_EQ(Keys(c.keys.size()), c.keys) << ::testing::PrintToString(c.typed);
    EXPECT_FALSE(KeyReady() || ConIn->SequenceBegun()) << "left over after " << ::testing::PrintToString(c.typed);
  }
}

// With the rest of a sequence already there, nothing waits; a lone Escape
// waits (for at most 10 ms) before it is the Escape key.
TEST_F(Keyboard, WaitsForTheRestOfASequenceOnlyWhenNothingIsThere) {
  SetWaitHook(CountWait);
  Type("\x1b[B\x1b[15~\x1bOA");
  ASSERT_TRUE(KeyReady());  // every byte read: the rest of each sequence is there
  g_waits = 0;
  EXPECT_EQ(Keys(6), (std::vector<int>{0, 80, 0, 63, 0, 72}));
  EXPECT_EQ(g_waits, 0);
  Type("\x1b");
  EXPECT_EQ(GetKey(), 27);
  EXPECT_GE(g_waits, 2) << "the hook is called before the wait and when it returns";
}

TEST_F(Keyboard, BytesArrivingAfterTheWaitAreOrdinaryKeys) {
  Type("\x1b");
  EXPECT_EQ(GetKey(), 27);
  Type("[A");
  EXPECT_EQ(GetKey(), '[');
  EXPECT_EQ(GetKey(), 'A');
}

// A lone Escape, a report or a key we do not know is no key yet: a reader that
// polls goes on with its work instead of waiting.
TEST_F(Keyboard, KeyAvailableNeverWaitsAndNeverCountsWhatIsNoKey) {
  Type("\x1b[24;80R\x1b[Z");
  EXPECT_FALSE(KeyReady());
  Type("\x1b");
  EXPECT_FALSE(KeyReady()) << "an Escape just read may begin a sequence";
  EXPECT_TRUE(ConIn->SequenceBegun());
  Type("[C");
  EXPECT_TRUE(KeyReady());
  EXPECT_EQ(Keys(2), (std::vector<int>{0, 77}));
}

// One read takes up to 256 bytes and the key ring holds 19; whatever does not
// fit waits undecoded, so a paste of any length arrives whole and in order.
TEST_F(Keyboard, ALongPasteArrivesWholeAndInOrder) {
  std::string paste;
  for (int i = 0; i < 1000; ++i) paste.push_back(static_cast<char>('a' + i % 26));
  paste += "\x1b[B";
  Type(paste);
  std::string got;
  for (std::size_t i = 0; i < 1000; ++i) got.push_back(static_cast<char>(GetKey()));
  EXPECT_EQ(got, paste.substr(0, 1000));
  EXPECT_EQ(Keys(2), (std::vector<int>{0, 80}));
}

TEST_F(Keyboard, KeyRingHoldsNineteenAndDropsTheRest) {
  TInput keys;
  for (int i = 0; i < 25; ++i) keys.QueueKey(static_cast<std::uint8_t>('A' + i));
  std::string taken;
  for (int i = 0; i < 25; ++i) {
    std::uint8_t key = keys.TakeKey();
    if (key) taken.push_back(static_cast<char>(key));
  }
  EXPECT_EQ(taken, "ABCDEFGHIJKLMNOPQRS");
}

TEST_F(Keyboard, ReportsGoToTheirSinksAndKeysAroundThemStay) {
  g_reports.clear();
  SetCursorReportSink(NoteCursor);
  SetModeReportSink(NoteMode);
  Type("a\x1b[12;40Rb\x1b[?2026;2$yc");
  EXPECT_EQ(Keys(3), (std::vector<int>{'a', 'b', 'c'}));
  EXPECT_FALSE(KeyReady());
  EXPECT_EQ(g_reports, (std::vector<std::string>{"cursor 12;40", "mode 2026;2"}));
  SetCursorReportSink(nullptr);
  Type("\x1b[5;5Rd");
  EXPECT_EQ(GetKey(), 'd') << "without a sink a report is dropped";
  EXPECT_EQ(g_reports.size(), 2u);
}

// ESC [ 1 ; 2 R is both xterm's Shift-F3 and a cursor report on row 1 (the
// probe's answer): it is the report only while the terminal owes one, and the
// report that comes ends the wait.
TEST_F(Keyboard, ShiftF3IsTheAnswerOnlyWhileOneIsOwed) {
  g_reports.clear();
  SetCursorReportSink(NoteCursor);
  Type("\x1b[1;2R");
  ASSERT_TRUE(KeyReady()) << "nothing was asked: it is a key";
  EXPECT_EQ(Keys(2), (std::vector<int>{0, 86}));
  EXPECT_TRUE(g_reports.empty());

  ExpectCursorReport(true);
  Type("\x1b[1;2Rq\x1b[1;2R\x1b[1;5Rz");
  EXPECT_EQ(Keys(3), (std::vector<int>{'q', 0, 86})) << "the answer came: the next one is the key";
  EXPECT_EQ(GetKey(), 'z') << "Ctrl-F3 is no key of the magazine's";
  EXPECT_EQ(g_reports, std::vector<std::string>{"cursor 1;2"});
  EXPECT_FALSE(CursorReportExpected());

  // An answer that came in time still counts when it is read late; once
  // everything that came has been read long after the question, the same
  // bytes are the key again.
  ExpectCursorReport(true, 50);
  Type("\x1b[1;2R");
  usleep(100000);
  EXPECT_FALSE(KeyReady());
  EXPECT_EQ(g_reports, (std::vector<std::string>{"cursor 1;2", "cursor 1;2"}));
  ExpectCursorReport(true, 50);
  EXPECT_FALSE(KeyReady());
  usleep(100000);
  EXPECT_FALSE(KeyReady());
  EXPECT_FALSE(CursorReportExpected()) << "nothing came in time";
  Type("\x1b[1;2R");
  EXPECT_EQ(Keys(2), (std::vector<int>{0, 86}));

  // A report on another row answers the question just as well.
  ExpectCursorReport(true);
  Type("\x1b[7;9R\x1b[1;3R");
  EXPECT_FALSE(KeyReady());
  EXPECT_EQ(g_reports, (std::vector<std::string>{"cursor 1;2", "cursor 1;2", "cursor 7;9"}));
}

TEST_F(Keyboard, WaitInputTakesReportsInWithoutHandingOutKeys) {
  g_reports.clear();
  SetCursorReportSink(NoteCursor);
  Type("k\x1b[3;9R");
  EXPECT_TRUE(ConIn->WaitInput(1000));
  EXPECT_EQ(g_reports, std::vector<std::string>{"cursor 3;9"});
  EXPECT_FALSE(ConIn->WaitInput(20)) << "nothing more came";
  EXPECT_EQ(GetKey(), 'k');
}

namespace {
// A byte source in front of the descriptor, as a telnet filter is: it drops
// every "#" and may give nothing at all for a read.
std::size_t DropHashes(int fd, unsigned char* buf, std::size_t max) {
  const std::size_t got = ReadDescriptor(fd, buf, max);
  if (got == 0) return 0;  // the end, with errno as the read left it
  std::size_t kept = 0;
  for (std::size_t i = 0; i < got; ++i)
    if (buf[i] != '#') buf[kept++] = buf[i];
  if (kept == 0) errno = EAGAIN;  // nothing for the keyboard this time
  return kept;
}
}  // namespace

TEST_F(Keyboard, TheByteSourceCanBeReplaced) {
  SetInputReader(DropHashes);
  Type("###");
  Type("a#\x1b[#A");
  EXPECT_EQ(Keys(3), (std::vector<int>{'a', 0, 72}));
  CloseKeyboard();
  EXPECT_EQ(GetKey(), 0) << "the source reported the end of input";
  EXPECT_TRUE(ConIn->InputClosed());
}

// While a wait hook is set, a long wait is cut in slices of at most 100 ms, the
// hook running around each.
TEST_F(Keyboard, AWaitHookRunsAtLeastEveryHundredMilliseconds) {
  SetWaitHook(CountWait);
  g_waits = 0;
  EXPECT_FALSE(ConIn->KeyWithin(450));
  EXPECT_GE(g_waits, 8);
  Type("z");
  EXPECT_TRUE(ConIn->KeyWithin(450));
  EXPECT_EQ(GetKey(), 'z');
}

namespace {
int g_interrupts = 0;
void CountInterrupt() { ++g_interrupts; }
int g_closed_calls = 0;
void CountClosed() { ++g_closed_calls; }
}  // namespace

TEST_F(Keyboard, CtrlCCallsTheInterruptHandlerWhenItsTurnComes) {
  g_interrupts = 0;
  SetInterruptHandler(CountInterrupt);
  Type("a\x03");
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(g_interrupts, 0) << "keys typed before it come first";
  EXPECT_EQ(GetKey(), 3);
  EXPECT_EQ(g_interrupts, 1);
  SetInterruptHandler(nullptr);
  Type("\x03");
  EXPECT_EQ(GetKey(), 3) << "without a handler Ctrl-C is an ordinary key";
  EXPECT_EQ(g_interrupts, 1);
}

TEST_F(Keyboard, EndOfInputCallsTheClosedHandler) {
  g_closed_calls = 0;
  SetInputClosedHandler(CountClosed);
  Type("k\x1b");
  CloseKeyboard();
  EXPECT_EQ(GetKey(), 'k');
  EXPECT_EQ(GetKey(), 27) << "an Escape at the end of input is the Escape key at once";
  EXPECT_EQ(g_closed_calls, 1);
  EXPECT_TRUE(KeyReady());  // the end of input is "ready": reading reports it
  EXPECT_EQ(GetKey(), 0);
  SetInputClosedHandler(nullptr);
  EXPECT_EQ(GetKey(), 0);
}
