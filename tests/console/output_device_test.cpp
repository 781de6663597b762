#include "console/output_device.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console_fixture.h"

using OutputDevice = ConsoleFixture;

TEST_F(OutputDevice, ConstructionSelectsCharacterSetAndClears) {
  delete ConOut;
  ConOut = new TOutput(true, out_pipe_[1]);
  EXPECT_EQ(Drain(), "\x1b(U\x1b[0m\x1b[2J\x1b[1;1H");
  EXPECT_EQ(ConOut->CurAttr, 7);
  EXPECT_EQ(ConOut->CellCharAt(80, 25), ' ');
}

TEST_F(OutputDevice, AttributeEscapesAreTheShortest) {
  const struct {
    std::uint8_t from, to;
    const char* escape;
  } cases[] = {
      {7, 7, ""},          {7, 14, "\x1b[1;33m"},  {14, 15, "\x1b[0;1m"},   {7, 23, "\x1b[0;44m"},
      {7, 159, "\x1b[1;5;44m"}, {159, 31, "\x1b[0;1;44m"}, {7, 4, "\x1b[31m"}, {7, 0x70, "\x1b[30;47m"},
      {0x1F, 0x1F, ""},    {7, 1, "\x1b[34m"},     {7, 0x0F, "\x1b[1m"}, {0x87, 0x07, "\x1b[0m"},
  };
  for (const auto& c : cases) {
    ConOut->CurAttr = c.from;
    EXPECT_EQ(ConOut->AttributeEscape(c.to), c.escape) << int(c.from) << " -> " << int(c.to);
  }
}

TEST_F(OutputDevice, SelectingTheCurrentAttributeSendsNothing) {
  ConOut->SelectAttribute(7);
  ConOut->SelectAttribute(14);
  ConOut->SelectAttribute(14);
  ConOut->Flush();
  EXPECT_EQ(Drain(), "\x1b[1;33m");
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
  EXPECT_EQ(Drain(), "[1;31m\x1b[K");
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
  std::string sent = Drain();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\b'), 2);
}

TEST_F(OutputDevice, PutTextLineOf255CharactersHasNoLineEnd) {
  ConOut->PlaceCursor(1, 1);
  Drain();
  ConOut->PutTextLine(ShortStr(std::string(255, 'y')));
  ConOut->Flush();
  std::string sent = Drain();
  EXPECT_EQ(sent, std::string(255, 'y'));
  ConOut->PutTextLine("ok");
  EXPECT_EQ(Drain(), "ok\r\n");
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

TEST_F(OutputDevice, AllZeroImageSendsOneZeroByte) {
  TConsoleImageRec image;
  std::memset(&image, 0, sizeof image);
  ConOut->RestoreSnapshot(image);
  EXPECT_EQ(ConOut->CurAttr, 0);
  EXPECT_EQ(ConOut->CurCol, 1);
  EXPECT_EQ(ConOut->CurRow, 1);
  std::string sent = Drain();
  EXPECT_EQ(sent, std::string("\x1b[1;1H\x1b[30m") + std::string(1, '\0') + "\x1b[1;1H");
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
  ConOut->PutText("\xDB\xB0" "A\x1b[1m");
  EXPECT_EQ(Drain(), "\xE2\x96\x88\xE2\x96\x91" "A\x1b[1m");
  EXPECT_EQ(static_cast<unsigned char>(ConOut->CellCharAt(1, 1)), 0xDB);
}
