#include "console/terminal_probe.h"

#include <gtest/gtest.h>

#include "console_fixture.h"

using TerminalProbe = ConsoleFixture;

TEST_F(TerminalProbe, OneColumnMeansUtf8AndKeysSurvive) {
  Type("q\x1b[1;2Rw");
  EXPECT_TRUE(TerminalDecodesUtf8(*ConOut, *ConIn, 200));
  std::string sent = Drain();
  EXPECT_EQ(sent.substr(0, 13), "\x1b[1;1H\xE2\x94\x80\x1b[6n");
  EXPECT_NE(sent.find("\x1b[1;1H \x1b[1;1H"), std::string::npos);  // the cell is blanked again
  EXPECT_EQ(GetKey(), 'q');
  EXPECT_EQ(GetKey(), 'w');
}

TEST_F(TerminalProbe, ThreeColumnsMeanBytes) {
  Type("\x1b[1;4R");
  EXPECT_FALSE(TerminalDecodesUtf8(*ConOut, *ConIn, 200));
  EXPECT_FALSE(KeyReady());
}

TEST_F(TerminalProbe, NoAnswerMeansBytes) {
  Type("k");
  EXPECT_FALSE(TerminalDecodesUtf8(*ConOut, *ConIn, 100));
  EXPECT_EQ(GetKey(), 'k');
}
