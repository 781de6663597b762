// TMsgBaseAnsi: a text with ANSI escape sequences and pipe colour codes turned
// into a scrollable document of up to 5000 lines of 80 cells. The parser keeps
// its own cursor inside the document (it never moves the terminal's), so the
// document can be taller than the screen and drawn at any scroll position. Bytes
// go in; nothing here reads files or keys.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/csi_tokenizer.h"
#include "util/short_string.h"

// One document cell: the character first, then its attribute.
struct RecMessageCell {
  char Ch;
  std::uint8_t Attr;
};

struct RecMessageLine {
  RecMessageCell Cells[80];  // column c at Cells[c - 1]
};

constexpr int kDocumentLines = 5000;
constexpr int kDocumentColumns = 80;

struct AnsiImage {
  RecMessageLine Lines[kDocumentLines];  // line l at Lines[l - 1]
};

class TMsgBaseAnsi {
 public:
  // The image lives inside the object: one document is one allocation of about
  // 800 KB, so it belongs on the heap (`new`), not on the stack.
  TMsgBaseAnsi() { Clear(); }
  ~TMsgBaseAnsi() = default;
  TMsgBaseAnsi(const TMsgBaseAnsi&) = delete;
  TMsgBaseAnsi& operator=(const TMsgBaseAnsi&) = delete;

  void Clear();
  // Feeds a block of bytes; true when loading must stop (the document is full
  // or the end-of-text byte 26 was met).
  bool ProcessBuffer(const char* bytes, std::size_t length);
  void ProcessChar(char ch);
  // Stores `ch` at the cursor and advances; true when the document is full.
  bool PutCell(char ch);
  void GotoCell(int column, int line);
  // Puts document line `line` on screen row `row` (columns 1 to 79); nothing
  // when the line is beyond Lines.
  void DrawLine(int row, int line, bool flush);
  void DrawPage(int first_row, int last_row, int top_line);

  const RecMessageCell& Cell(int column, int line) const { return Image.Lines[line - 1].Cells[column - 1]; }

  bool PipePending = false;
  ShortStr PipeDigits;
  AnsiImage Image;
  TCsiTokenizer Sequences;  // the escape sequence being read, if any
  std::uint16_t Lines = 1;
  std::uint16_t CurY = 1;
  std::uint8_t SavedCol = 1;
  std::uint16_t SavedRow = 1;
  std::uint8_t CurX = 1;
  std::uint8_t Attr = 7;

 private:
  void EndPipeCode();
  void DoSequence(const TCsiSequence& seq);
  void DoCUU(std::int64_t n);  // cursor up
  void DoCUD(int n);           // cursor down
  void DoCUF(std::int64_t n);  // cursor forward
  void DoCUB(std::int64_t n);  // cursor back
  void DoEL();                 // erase in line, to its end
};
