// TMsgBaseAnsi: the byte parser and the drawing of document lines.
#include "widgets/ansi_document.h"

#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "console/rendition.h"
#include "util/pipe_code.h"
#include "util/string_utils.h"

namespace {

constexpr char kEndOfText = '\x1a';

// A number of a sequence as the document reads it: one beyond the 32-bit range
// counts as 0, the way the document has always read numbers.
std::int32_t Number(const TCsiSequence& seq, int index) {
  const std::int32_t n = seq.Param(index);
  return n == INT32_MAX ? 0 : n;
}

}  // namespace

void TMsgBaseAnsi::Clear() {
  Lines = 1;
  CurX = 1;
  CurY = 1;
  Attr = 7;
  PipePending = false;
  PipeDigits.clear();
  std::memset(&Image, 0, sizeof Image);
  Sequences.Reset();
  SavedCol = 1;
  SavedRow = 1;
}

bool TMsgBaseAnsi::ProcessBuffer(const char* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    // A line counts once something follows the move onto it.
    if (CurY > Lines) Lines = CurY;
    char ch = bytes[i];
    if (ch == '\n') {
      if (CurY == kDocumentLines) return true;
      ++CurY;
      CurX = 1;
    } else if (ch == '\r') {
      CurX = 1;
    } else if (ch == kEndOfText) {
      // What follows (a SAUCE record) never enters the document.
      return true;
    } else {
      ProcessChar(ch);
    }
  }
  return false;
}

void TMsgBaseAnsi::EndPipeCode() {
  const int n = PipeColourCode(PipeDigits, kPipeAnyZero);
  if (n >= 0) {
    Attr = PipeColourAttr(Attr, n);
  } else {
    PutCell('|');
    PutCell(PipeDigits[0]);
    PutCell(PipeDigits[1]);
  }
  PipePending = false;
  PipeDigits.clear();
}

void TMsgBaseAnsi::ProcessChar(char ch) {
  if (PipePending) {
    PipeDigits += ch;
    if (PipeDigits.size() == 2) EndPipeCode();
    return;
  }
  // A pipe starts a colour code only between sequences; inside one it ends it.
  if (ch == '|' && Sequences.State() == TCsiState::Normal) {
    PipePending = true;
    return;
  }
  switch (Sequences.Feed(static_cast<std::uint8_t>(ch))) {
    case TCsiStep::Text:
      // A tab moves eight columns, not to a tab stop; a form feed means nothing
      // in a document.
      if (ch == '\t')
        CurX = static_cast<std::uint8_t>(std::min(CurX + 8, kDocumentColumns));
      else if (ch != '\f')
        PutCell(ch);
      break;
    case TCsiStep::Sequence: DoSequence(Sequences.Sequence()); break;
    case TCsiStep::Swallowed: break;
  }
}

bool TMsgBaseAnsi::PutCell(char ch) {
  RecMessageCell& cell = Image.Lines[CurY - 1].Cells[CurX - 1];
  cell.Ch = ch;
  cell.Attr = Attr;
  if (CurX < kDocumentColumns) {
    ++CurX;
  } else if (CurY == kDocumentLines) {
    // Further characters of the last line overwrite its last cell.
    return true;
  } else {
    CurX = 1;
    ++CurY;
  }
  return false;
}

void TMsgBaseAnsi::GotoCell(int column, int line) {
  CurX = static_cast<std::uint8_t>(std::clamp(column, 1, kDocumentColumns));
  CurY = static_cast<std::uint16_t>(std::clamp(line, 1, kDocumentLines));
}

// The sink of finished sequences. Unlike the screen interpreter the document
// has no screen to clear or report ("J", "n"), and it keeps its own cursor.
void TMsgBaseAnsi::DoSequence(const TCsiSequence& seq) {
  switch (seq.Final) {
    case 'A': DoCUU(Number(seq, 0)); break;
    case 'B': DoCUD(Number(seq, 0) & 0xFF); break;  // a count of its low eight bits
    case 'C': DoCUF(Number(seq, 0)); break;
    case 'D': DoCUB(Number(seq, 0)); break;
    case 'H':
    case 'f': {  // CUP cursor position: line and column of their low eight bits, 0 counting as 1
      const int line = Number(seq, 0) & 0xFF;
      const int column = Number(seq, 1) & 0xFF;
      GotoCell(column == 0 ? 1 : column, line == 0 ? 1 : line);
      break;
    }
    case 'K': DoEL(); break;
    // The whole sequence at once: the attribute only reaches the screen when a
    // cell is drawn.
    case 'm': Attr = ApplyRenditions(Attr, seq); break;
    case 's':  // SCP save cursor position
      SavedCol = CurX;
      SavedRow = CurY;
      break;
    case 'u':  // RCP restore cursor position
      GotoCell(SavedCol, SavedRow);
      break;
    default:  // "J", "h" and everything else: nothing
      break;
  }
}

void TMsgBaseAnsi::DoCUU(std::int64_t n) {
  if (n == 0) n = 1;
  CurY = static_cast<std::uint16_t>(std::max<std::int64_t>(CurY - n, 1));
}

void TMsgBaseAnsi::DoCUD(int n) {
  if (n == 0) n = 1;
  CurY = static_cast<std::uint16_t>(std::min(CurY + n, kDocumentLines));
}

// Moving past column 80 goes on from the start of the next line.
void TMsgBaseAnsi::DoCUF(std::int64_t n) {
  if (n == 0) n = 1;
  std::int64_t column = CurX + n;
  if (column > kDocumentColumns) {
    CurX = static_cast<std::uint8_t>(std::min<std::int64_t>(column - kDocumentColumns, kDocumentColumns));
    CurY = static_cast<std::uint16_t>(std::min(CurY + 1, kDocumentLines));
  } else {
    CurX = static_cast<std::uint8_t>(column);
  }
}

void TMsgBaseAnsi::DoCUB(std::int64_t n) {
  if (n == 0) n = 1;
  CurX = static_cast<std::uint8_t>(std::max<std::int64_t>(CurX - n, 1));
}

// Blanks from the cursor through column 80 in the current attribute; the cursor
// stays where it was, on its own line.
void TMsgBaseAnsi::DoEL() {
  std::uint8_t column = CurX;
  std::uint16_t line = CurY;
  for (int x = column; x <= kDocumentColumns; ++x) PutCell(' ');
  CurX = column;
  CurY = line;
}

void TMsgBaseAnsi::DrawLine(int row, int line, bool flush) {
  if (line < 1 || line > Lines) return;
  MoveTo(1, row);
  const RecMessageLine& cells = Image.Lines[line - 1];
  // Column 80 is never shown: writing it would wrap the terminal's cursor.
  for (int column = 1; column < kDocumentColumns; ++column) {
    const RecMessageCell& cell = cells.Cells[column - 1];
    SetAttribute(cell.Attr);
    char ch = (cell.Ch == '\0' || cell.Ch == '\xFF') ? ' ' : cell.Ch;
    ConOut->PutCharacter(ch);
  }
  ConOut->PutCharacter('\r');
  if (flush) FlushConsole();
}

void TMsgBaseAnsi::DrawPage(int first_row, int last_row, int top_line) {
  for (int row = first_row; row <= last_row; ++row) {
    MoveTo(1, row);
    DrawLine(row, top_line + row - first_row, true);
  }
  FlushConsole();
}
