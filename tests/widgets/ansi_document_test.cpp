// The document parser fed bytes, then its cells read back; and its drawing,
// read back from the screen mirror.
#include "widgets/ansi_document.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "tests/widgets/widget_fixture.h"

// Counts heap allocations so a test can show that filling and drawing make none.
// GCC takes the free() in the replaced delete for a mismatch once both are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// The replaced operators serve the whole test program, so only the difference between two readings
// means anything. It is atomic because any thread may allocate.
static std::atomic<long> allocations{0};
void* operator new(std::size_t size) {
  ++allocations;
  // malloc(0) may return null, which would look like a failure here, so at least one byte is
  // requested.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Feeds the text in a single ProcessBuffer call; stopped, when given, receives its answer, which
// is true once loading has ended early.
std::unique_ptr<TMsgBaseAnsi> Parse(const std::string& bytes, bool* stopped = nullptr) {
  auto document = std::make_unique<TMsgBaseAnsi>();
  bool answer = document->ProcessBuffer(bytes.data(), bytes.size());
  if (stopped) *stopped = answer;
  return document;
}

// Columns count from 1 and both ends are included. Cells never written come back as zero bytes, so
// an expected text that covers them needs an explicit length.
std::string LineText(const TMsgBaseAnsi& document, int line, int from = 1, int to = 80) {
  std::string text;
  for (int x = from; x <= to; ++x) text.push_back(document.Cell(x, line).Ch);
  return text;
}

TEST(AnsiDocument, AnEmptyTextIsOneEmptyLine) {
  auto document = Parse("");
  EXPECT_EQ(document->Lines, 1);
  for (int x = 1; x <= 80; ++x) {
    EXPECT_EQ(document->Cell(x, 1).Ch, '\0');
    EXPECT_EQ(document->Cell(x, 1).Attr, 0);
  }
}

struct LinesCase {
  std::string text;
  int lines;
};

TEST(AnsiDocument, ALineCountsOnceSomethingFollowsTheMoveOntoIt) {
  const LinesCase cases[] = {
      {"abc", 1},
      {"abc\n", 1},
      {"abc\nd", 2},
      {"abc\r\n", 1},
      {"abc\r\nd\r\n\r\n", 3},
      {std::string(80, 'x'), 1},
      {std::string(81, 'x'), 2},
      {"\x1b[10B", 1},  // a move alone does not count
      {"\x1b[10Bx", 11},
  };
  for (const LinesCase& c : cases) EXPECT_EQ(Parse(c.text)->Lines, c.lines) << c.text.size() << " bytes";
}

// The return after 'c' moves back without erasing, so 'd' takes the same cell. Attribute 7 is the
// one a new document starts with.
TEST(AnsiDocument, CharactersGoIntoCellsWithTheCurrentAttribute) {
  auto document = Parse("ab\r\nc\rd");
  EXPECT_EQ(LineText(*document, 1, 1, 2), "ab");
  EXPECT_EQ(document->Cell(1, 1).Attr, 7);
  EXPECT_EQ(document->Cell(1, 2).Ch, 'd') << "a carriage return goes back to column 1";
}

TEST(AnsiDocument, Column80MovesStraightToTheNextLine) {
  auto document = Parse(std::string(80, 'x') + "y");
  EXPECT_EQ(document->Cell(80, 1).Ch, 'x');
  EXPECT_EQ(document->Cell(1, 2).Ch, 'y');
  EXPECT_EQ(document->CurX, 2);
  EXPECT_EQ(document->CurY, 2);
}

struct CursorCase {
  const char* name;
  std::string text;
  int column;
  int line;
};

// A position names its line first. Line numbers and downward counts keep their low eight bits, so
// 300 becomes 44 and 257 becomes 1, while a column of 200 is clamped to 80. Moving forward wraps,
// taking column 79 plus 3 to column 2 of the next line, but moving back stops at column 1. A tab
// adds eight columns instead of seeking a tab stop: from column 3 it reaches 11.
TEST(AnsiDocument, CursorSequencesMoveTheDocumentCursor) {
  const CursorCase cases[] = {
      {"position", "\x1b[5;10H", 10, 5},
      {"position with f", "\x1b[5;10f", 10, 5},
      {"position 0;0", "\x1b[0;0H", 1, 1},
      {"position without parameters", "\x1b[5;5H\x1b[H", 1, 1},
      {"position clamped to column 80", "\x1b[3;200H", 80, 3},
      {"position takes the low eight bits", "\x1b[300;1H", 1, 44},
      {"up", "\x1b[10;5H\x1b[3A", 5, 7},
      {"up stops at line 1", "\x1b[3;5H\x1b[9A", 5, 1},
      {"up 0 counts as 1", "\x1b[3;5H\x1b[0A", 5, 2},
      {"down", "\x1b[4B", 1, 5},
      {"down takes the low eight bits", "\x1b[257B", 1, 2},
      {"forward", "\x1b[5C", 6, 1},
      {"a count beyond 32 bits moves by one", "\x1b[99999999999C", 2, 1},
      {"forward past column 80 wraps", "\x1b[1;79H\x1b[3C", 2, 2},
      {"back", "\x1b[1;20H\x1b[5D", 15, 1},
      {"back stops at column 1", "\x1b[1;5H\x1b[50D", 1, 1},
      {"save and restore", "\x1b[7;9H\x1b[s\x1b[1;1Hab\x1b[u", 9, 7},
      {"restore before any save", "\x1b[7;9H\x1b[u", 1, 1},
      {"tab", "ab\t", 11, 1},
      {"tab stops at column 80", "\x1b[1;77H\t", 80, 1},
      {"ignored sequences", "\x1b[2J\x1b[?7h\x1b[1;2Z", 1, 1},
      {"a line feed inside a sequence", "\x1b[3\n;4H", 4, 3},
  };
  for (const CursorCase& c : cases) {
    auto document = Parse(c.text);
    EXPECT_EQ(document->CurX, c.column) << c.name;
    EXPECT_EQ(document->CurY, c.line) << c.name;
  }
}

TEST(AnsiDocument, ALineFeedInsideASequenceMovesOnAndTheSequenceGoesOn) {
  auto document = Parse("a\x1b[1\n;33mX");
  EXPECT_EQ(document->Cell(1, 2).Ch, 'X');
  EXPECT_EQ(document->Cell(1, 2).Attr, 14);
}

struct AttrCase {
  const char* name;
  std::string text;
  int attr;
};

// The attribute keeps the foreground in its low four bits, with 8 for bright, the background in
// 0x70 and blink in 0x80. Reversing 14 moves colour 6 to the background and drops the bright bit,
// giving 0x60. Pipe codes from 16 up set the background: 17 is background 1, so "|17|12" gives
// 0x1C.
TEST(AnsiDocument, RenditionAndPipeCodesSetTheAttribute) {
  const AttrCase cases[] = {
      {"bright yellow", "\x1b[1;33m", 14},
      {"reverse of bright yellow", "\x1b[1;33m\x1b[7m", 0x60},
      {"reverse keeps blink", "\x1b[5;34m\x1b[7m", 0x90},
      {"reset", "\x1b[1;33;44m\x1b[0m", 7},
      {"no parameters resets", "\x1b[1;33m\x1b[m", 7},
      {"blink", "\x1b[5m", 0x87},
      {"foreground keeps bright and background", "\x1b[1;44m\x1b[31m", 0x1C},
      {"background keeps the foreground, clears blink", "\x1b[1;5m\x1b[42m", 0x2F},
      {"unknown parameters are ignored", "\x1b[4;38;99m", 7},
      {"pipe foreground keeps the background", "|17|12", 0x1C},
      {"pipe foreground clears blink", "\x1b[5m|03", 0x03},
      {"pipe background", "|14|17", 0x1E},
      {"pipe 00", "|00", 0},
      {"pipe with a blank before the digit", "| 5", 5},
  };
  for (const AttrCase& c : cases) EXPECT_EQ(Parse(c.text)->Attr, c.attr) << c.name;
}

// The 'z' shows that the held-back pipe and its two characters are put out in order and that
// parsing then carries on normally.
TEST(AnsiDocument, APipeThatIsNoColourCodeIsText) {
  const std::string cases[] = {"|99", "|-1", "| (", "|ab", "|24"};
  for (const std::string& text : cases) {
    auto document = Parse(text + "z");
    EXPECT_EQ(LineText(*document, 1, 1, 4), text + "z") << text;
    EXPECT_EQ(document->Attr, 7) << text;
  }
}

// The line feed is carried out while the code is still incomplete, and the digits on either side
// of it still make 12.
TEST(AnsiDocument, LineBreaksNeverCountAsPipeCodeCharacters) {
  auto document = Parse("|1\n2x");
  EXPECT_EQ(document->Attr, 12);
  EXPECT_EQ(document->Cell(1, 2).Ch, 'x');
  EXPECT_EQ(document->Cell(1, 2).Attr, 12);
}

TEST(AnsiDocument, EscapeFollowedByAnythingButBracketIsDropped) {
  // The literal is split because a hex escape takes every hex digit that follows, so the 'c' would
  // become part of "\x0c".
  auto document = Parse(
      "\x1bXab\x0c"
      "c");
  EXPECT_EQ(LineText(*document, 1, 1, 3), "abc") << "the form feed is ignored too";
}

// Erasing covers columns 5 to 80, which is 76 blanks, and includes column 80 although the text
// stopped at 79. The attribute 0x17 is the new background 1 over the default foreground 7.
TEST(AnsiDocument, EraseToEndOfLineBlanksInTheCurrentAttributeAndStays) {
  auto document = Parse(std::string(79, 'x') + "\x1b[1;5H\x1b[44m\x1b[K");
  EXPECT_EQ(LineText(*document, 1), "xxxx" + std::string(76, ' '));
  EXPECT_EQ(document->Cell(5, 1).Attr, 0x17);
  EXPECT_EQ(document->Cell(80, 1).Attr, 0x17);
  EXPECT_EQ(document->CurX, 5);
  EXPECT_EQ(document->CurY, 1);
  EXPECT_EQ(document->Lines, 1);
}

TEST(AnsiDocument, EndOfTextStopsLoadingBeforeWhatFollows) {
  bool stopped = false;
  auto document = Parse(
      "ab\x1a"
      "SAUCE00",
      &stopped);
  EXPECT_TRUE(stopped);
  // The third cell must be untouched: neither the end-of-text byte nor anything behind it is
  // stored.
  EXPECT_EQ(LineText(*document, 1, 1, 3), std::string("ab\0", 3));
}

TEST(AnsiDocument, TheLineFeedEndingLine5000StopsLoading) {
  std::string text;
  for (int i = 1; i < 5000; ++i) text += "line\n";
  text += "last\nnever";
  bool stopped = false;
  auto document = Parse(text, &stopped);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(document->Lines, 5000);
  EXPECT_EQ(LineText(*document, 5000, 1, 5), std::string("last\0", 5));
  EXPECT_EQ(document->CurY, 5000);
}

// The 79 a's bring the cursor to column 80 of the last line, where b, c and d are written over one
// another and only 'd' remains.
TEST(AnsiDocument, ExtraCharactersOnLine5000OverwriteItsLastCell) {
  std::string text(4999, '\n');
  text += std::string(79, 'a') + "bcd";
  // Starts as true so that the check below proves that Parse stored a false answer.
  bool stopped = true;
  auto document = Parse(text, &stopped);
  EXPECT_FALSE(stopped) << "only the line feed ends loading";
  EXPECT_EQ(document->Cell(79, 5000).Ch, 'a');
  EXPECT_EQ(document->Cell(80, 5000).Ch, 'd');
  EXPECT_EQ(document->CurX, 80);
  EXPECT_TRUE(document->PutCell('e')) << "the document is full";
}

TEST(AnsiDocument, MovesStayInsideTheDocument) {
  auto document = Parse(std::string(4990, '\n') + "\x1b[200B\x1b[200C");
  EXPECT_EQ(document->CurY, 5000);
  EXPECT_EQ(document->CurX, 80);
}

TEST(AnsiDocument, AnEndlessParameterRunStaysBounded) {
  auto document = Parse("\x1b[" + std::string(100000, '7') + "Bx");
  // A trivially copyable parser state cannot own a string or vector, so a long run of digits has
  // nowhere to pile up.
  static_assert(std::is_trivially_copyable_v<decltype(document->Sequences)>, "no growing parameter text");
  EXPECT_EQ(document->Cell(1, 2).Ch, 'x') << "an unreadable count moves by the least";
}

TEST(AnsiDocument, ClearEmptiesTheDocument) {
  // The closing pipe leaves a colour code half read. Clear has to forget it, or the next text's
  // first characters would be taken as its digits.
  auto document = Parse("\x1b[1;31mhello\nworld|");
  document->Clear();
  EXPECT_EQ(document->Lines, 1);
  EXPECT_EQ(document->CurX, 1);
  EXPECT_EQ(document->CurY, 1);
  EXPECT_EQ(document->Attr, 7);
  EXPECT_FALSE(document->PipePending);
  EXPECT_EQ(document->Sequences.State(), TCsiState::Normal);
  EXPECT_EQ(document->Cell(1, 1).Ch, '\0');
  EXPECT_EQ(document->Cell(1, 2).Ch, '\0');
}

// The text and the document are made before the first reading, so only parsing and drawing are
// measured. Feeding blocks of 4096 bytes also lets a sequence or pipe code be split between two
// calls.
TEST(AnsiDocument, FillingAndDrawingAllocateNothing) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "|14line \x1b[1;31mred\x1b[0m and \x1b[5Cmore\r\n";
  auto document = std::make_unique<TMsgBaseAnsi>();
  TOutput out(false, -1);
  TOutput* saved = ConOut;
  ConOut = &out;
  long before = allocations.load();
  for (std::size_t at = 0; at < text.size(); at += 4096)
    document->ProcessBuffer(text.data() + at, std::min<std::size_t>(4096, text.size() - at));
  document->DrawPage(7, 22, 1);
  // Read before the checks, so that whatever the test framework allocates is not counted.
  long after = allocations.load();
  // ConOut must stop pointing at the local output before that goes out of scope.
  ConOut = saved;
  EXPECT_EQ(after, before);
  EXPECT_EQ(document->Lines, 300);
}

class AnsiDocumentDrawing : public WidgetFixture {};

TEST_F(AnsiDocumentDrawing, DrawLineShowsColumns1To79InTheirAttributes) {
  // The screen is filled with 'Z' first, so a cell that drawing skipped can be told from one it
  // blanked.
  FillScreen();
  auto document = Parse(
      "\x1b[1;31mA\xFF"
      "\x1b[0m"
      "\x1b[1;78H"
      "yz"
      "\r\n\x1b[44mB");
  document->DrawLine(4, 1, true);
  EXPECT_EQ(CellChar(1, 4), 'A');
  EXPECT_EQ(CellAttr(1, 4), 12);
  EXPECT_EQ(CellChar(2, 4), ' ') << "255 is drawn as a blank";
  EXPECT_EQ(CellChar(3, 4), ' ') << "a cell never written is drawn as a blank";
  EXPECT_EQ(CellAttr(3, 4), 0);
  EXPECT_EQ(CellChar(78, 4), 'y');
  EXPECT_EQ(CellChar(79, 4), 'z');
  EXPECT_EQ(CellChar(80, 4), 'Z') << "column 80 is never shown";
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(Drain().find("\x1b[4;1H"), 0u) << "the line starts at column 1 of its row";
}

// Three lines take rows 7 to 9, and the rows below keep their filling. The blanks after "one" show
// that a short line still clears the rest of its row.
TEST_F(AnsiDocumentDrawing, APageDrawsOnlyTheLinesThereAre) {
  FillScreen();
  auto document = Parse("one\ntwo\nthree");
  document->DrawPage(7, 22, 1);
  EXPECT_EQ(RowText(7, 1, 5), std::string("one  "));
  EXPECT_EQ(RowText(8, 1, 3), "two");
  EXPECT_EQ(RowText(9, 1, 5), "three");
  for (int y = 10; y <= 22; ++y) EXPECT_EQ(RowText(y), std::string(80, 'Z')) << "row " << y;
}

TEST_F(AnsiDocumentDrawing, APageStartsAtItsTopLine) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
  auto document = Parse(text);
  document->DrawPage(5, 8, 10);
  EXPECT_EQ(RowText(5, 1, 7), "line 10");
  EXPECT_EQ(RowText(8, 1, 7), "line 13");
}

}  // namespace
