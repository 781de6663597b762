// TMsgBaseAnsi: the byte parser and the drawing of document lines.
#include "widgets/ansi_document.h"

#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "util/string_utils.h"

namespace {

constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kEndOfText = 26;
constexpr char kEscape = 27;
constexpr char kTab = 9;
constexpr char kFormFeed = 12;

// ANSI colour k is PC colour kAnsiToPc[k].
constexpr std::uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool IsParamChar(char ch) { return (ch >= '0' && ch <= '9') || ch == ';' || ch == '?'; }

}  // namespace

void TMsgBaseAnsi::Clear() {
  Lines = 1;
  CurX = 1;
  CurY = 1;
  Attr = 7;
  PipePending = false;
  PipeDigits.clear();
  std::memset(&Image, 0, sizeof Image);
  Mode = AnsiMode::Normal;
  Params.clear();
  SavedCol = 1;
  SavedRow = 1;
}

bool TMsgBaseAnsi::ProcessBuffer(const char* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    // A line counts once something follows the move onto it.
    if (CurY > Lines) Lines = CurY;
    char ch = bytes[i];
    if (ch == kLineFeed) {
      if (CurY == kDocumentLines) return true;
      ++CurY;
      CurX = 1;
    } else if (ch == kCarriageReturn) {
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
  std::int32_t n = 0;
  bool number = ParseNumber(PipeDigits, n);
  if (number && n >= 0 && n <= 15) {
    Attr = static_cast<std::uint8_t>(n + (Attr & 0x70));
  } else if (number && n >= 16 && n <= 23) {
    Attr = static_cast<std::uint8_t>((Attr & 0x0F) + (n - 16) * 16);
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
  switch (Mode) {
    case AnsiMode::Normal:
      if (ch == kTab) {
        CurX = static_cast<std::uint8_t>(std::min(CurX + 8, kDocumentColumns));
      } else if (ch == kFormFeed) {
      } else if (ch == kEscape) {
        Mode = AnsiMode::EscapeSeen;
      } else if (ch == '|') {
        PipePending = true;
      } else {
        PutCell(ch);
        Mode = AnsiMode::Normal;
        Params.clear();
      }
      break;
    case AnsiMode::EscapeSeen:
      if (ch == '[') {
        Mode = AnsiMode::InSequence;
        Params.clear();
      } else {
        Mode = AnsiMode::Normal;
      }
      break;
    case AnsiMode::InSequence:
      if (IsParamChar(ch)) {
        Params += ch;
      } else {
        DoSequence(ch);
        Mode = AnsiMode::Normal;
        Params.clear();
      }
      break;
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

std::int32_t TMsgBaseAnsi::NextParam() {
  std::size_t run = 0;
  while (run < Params.size() && Params[run] >= '0' && Params[run] <= '9') ++run;
  std::int32_t value = StrToNum(Params.substr(0, run));
  if (run == Params.size())
    Params.clear();
  else
    Params.Erase(0, run + 1);
  return value;
}

void TMsgBaseAnsi::DoSequence(char final) {
  switch (final) {
    case 'A': DoCUU(); break;
    case 'B': DoCUD(); break;
    case 'C': DoCUF(); break;
    case 'D': DoCUB(); break;
    case 'H':
    case 'f': DoCUP(); break;
    case 'K': DoEL(); break;
    case 'm': DoSGR(); break;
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

void TMsgBaseAnsi::DoCUU() {
  std::int64_t n = NextParam();
  if (n == 0) n = 1;
  CurY = static_cast<std::uint16_t>(std::max<std::int64_t>(CurY - n, 1));
}

void TMsgBaseAnsi::DoCUD() {
  int n = NextParam() & 0xFF;
  if (n == 0) n = 1;
  CurY = static_cast<std::uint16_t>(std::min(CurY + n, kDocumentLines));
}

// Moving past column 80 goes on from the start of the next line.
void TMsgBaseAnsi::DoCUF() {
  std::int64_t n = NextParam();
  if (n == 0) n = 1;
  std::int64_t column = CurX + n;
  if (column > kDocumentColumns) {
    CurX = static_cast<std::uint8_t>(std::min<std::int64_t>(column - kDocumentColumns, kDocumentColumns));
    CurY = static_cast<std::uint16_t>(std::min(CurY + 1, kDocumentLines));
  } else {
    CurX = static_cast<std::uint8_t>(column);
  }
}

void TMsgBaseAnsi::DoCUB() {
  std::int64_t n = NextParam();
  if (n == 0) n = 1;
  CurX = static_cast<std::uint8_t>(std::max<std::int64_t>(CurX - n, 1));
}

void TMsgBaseAnsi::DoCUP() {
  int line = NextParam() & 0xFF;
  int column = NextParam() & 0xFF;
  GotoCell(column == 0 ? 1 : column, line == 0 ? 1 : line);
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

void TMsgBaseAnsi::DoSGR() {
  // With no parameters at all the sequence resets, as terminals do.
  if (Params.empty()) Attr = 7;
  while (!Params.empty()) {
    std::int32_t n = NextParam();
    if (n == 0) {
      Attr = 7;
    } else if (n == 1) {
      Attr |= 8;
    } else if (n == 5) {
      Attr |= 128;
    } else if (n == 7) {
      std::uint8_t plain = Attr & ~8;
      Attr = static_cast<std::uint8_t>((plain & 0x80) | ((plain & 0x07) << 4) | ((plain >> 4) & 0x07));
    } else if (n >= 30 && n <= 37) {
      Attr = static_cast<std::uint8_t>((Attr & 0xF8) | kAnsiToPc[n - 30]);
    } else if (n >= 40 && n <= 47) {
      Attr = static_cast<std::uint8_t>((Attr & 0x0F) | (kAnsiToPc[n - 40] << 4));
    }
  }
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
