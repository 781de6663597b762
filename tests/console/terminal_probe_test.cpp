#include "console/terminal_probe.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <thread>

#include "console_fixture.h"

// The late answers' sinks stay set after a test: they are taken away here.
class TerminalProbe : public ConsoleFixture {
 protected:
  void TearDown() override {
    SetCursorReportSink(nullptr);
    SetModeReportSink(nullptr);
    ConsoleFixture::TearDown();
  }
};

TEST_F(TerminalProbe, OneColumnMeansUtf8AndKeysSurvive) {
  // The answer, and a Shift-F3 of xterm after it in the same bytes.
  Type("q\x1b[1;2Rw\x1b[1;2R");
  EXPECT_TRUE(TerminalDecodesUtf8(*ConOut, *ConIn, 200));
  std::string sent = Drain();
  // U+00E9: each of its bytes is printable in Latin-1 and in code page 437.
  EXPECT_EQ(sent.substr(0, 21), "\x1b[?2026$p\x1b[1;1H\xC3\xA9\x1b[6n");
  EXPECT_NE(sent.find("\x1b[1;1H  \x1b[1;1H"), std::string::npos);  // both cells blanked again
  EXPECT_EQ(GetKey(), 'q');
  EXPECT_EQ(GetKey(), 'w');
  EXPECT_EQ(GetKey(), 0);
  EXPECT_EQ(GetKey(), 86);
}

TEST_F(TerminalProbe, TwoColumnsMeanBytes) {
  Type("\x1b[1;3R");
  EXPECT_FALSE(TerminalDecodesUtf8(*ConOut, *ConIn, 200));
  EXPECT_FALSE(KeyReady());
}

TEST_F(TerminalProbe, NoAnswerMeansBytes) {
  Type("k");
  EXPECT_FALSE(TerminalDecodesUtf8(*ConOut, *ConIn, 100));
  EXPECT_EQ(GetKey(), 'k');
}

// The answer for synchronized output comes first; a value of 1 or 2 means the
// terminal knows mode 2026, 0 or 4 that it does not.
TEST_F(TerminalProbe, TheModeReportSaysWhetherRedrawsCanBeShownAtOnce) {
  const struct {
    const char* answer;
    bool sync;
  } cases[] = {{"\x1b[?2026;2$y\x1b[1;2R", true},
               {"\x1b[?2026;1$y\x1b[1;2R", true},
               {"\x1b[?2026;0$y\x1b[1;2R", false},
               {"\x1b[?2026;4$y\x1b[1;2R", false},
               {"\x1b[1;2R", false}};
  for (const auto& c : cases) {
    Type(c.answer);
    ProbeAnswer answer = ProbeTerminal(*ConOut, *ConIn, 200);
    EXPECT_TRUE(answer.answered) << ::testing::PrintToString(std::string(c.answer));
    EXPECT_TRUE(answer.utf8);
    EXPECT_EQ(answer.sync, c.sync) << ::testing::PrintToString(std::string(c.answer));
    EXPECT_FALSE(KeyReady());
  }
}

// No answer within the wait: the first cursor report that still comes decides,
// and only a one-column move turns translation on.
TEST_F(TerminalProbe, ALateAnswerStillCounts) {
  ProbeAnswer answer = ProbeTerminal(*ConOut, *ConIn, 50);
  EXPECT_FALSE(answer.answered);
  ListenForLateAnswers(ConOut, true, true);
  ConOut->PutTextAt(1, 1, 7, "\xDB");
  Drain();
  Type("\x1b[1;2R\x1b[?2026;2$yk");
  EXPECT_EQ(GetKey(), 'k');
  EXPECT_TRUE(ConOut->Utf8());
  EXPECT_TRUE(ConOut->SyncSupported());
  std::string sent = Drain();
  EXPECT_EQ(sent.find("\x1b(B"), 0u);
  EXPECT_NE(sent.find("\x1b[2J"), std::string::npos) << "the page is repainted";
  EXPECT_NE(sent.find("\xE2\x96\x88"), std::string::npos);
  // Once answered, the same bytes are xterm's Shift-F3, no answer to the probe.
  ConOut->SetUtf8(false);
  Type("\x1b[1;2R");
  EXPECT_EQ(GetKey(), 0);
  EXPECT_EQ(GetKey(), 86);
  EXPECT_FALSE(ConOut->Utf8());
}

TEST_F(TerminalProbe, ALateLatin1AnswerKeepsTheBytesRaw) {
  ProbeTerminal(*ConOut, *ConIn, 50);
  ListenForLateAnswers(ConOut, true, true);
  Type("\x1b[1;3R");
  EXPECT_FALSE(KeyReady());
  EXPECT_FALSE(ConOut->Utf8());
}

// On the way out every answer still owed is read, so that the shell never
// echoes one: the mode answer came, the cursor answer is still on its way.
TEST_F(TerminalProbe, TheWayOutReadsEveryAnswerStillOwed) {
  ProbeTerminal(*ConOut, *ConIn, 50);
  ListenForLateAnswers(ConOut, true, true);
  Type("\x1b[?2026;2$y");
  const int keyboard = in_pipe_[1];
  std::thread late([keyboard] {
    usleep(60000);
    const char answer[] = "\x1b[1;3R";
    ssize_t ignored = write(keyboard, answer, sizeof answer - 1);
    (void)ignored;
  });
  AwaitLateAnswers(*ConIn, 2000);
  late.join();
  int unread = -1;
  ASSERT_EQ(ioctl(in_pipe_[0], FIONREAD, &unread), 0);
  EXPECT_EQ(unread, 0) << "the cursor answer was left for the shell";
  EXPECT_FALSE(KeyReady());
  EXPECT_FALSE(ConOut->Utf8());
}
