// The ANSI interpreter: screen bytes through the one control-sequence reader
// onto the console facade. Text bytes are written one by one at the cursor in
// the current attribute; ESC [ sequences move the cursor, clear, or change the
// attribute. The attribute lives in the console, never here.
#include "ansi/ansi_interpreter.h"

#include <algorithm>
#include <cstdint>

#include "console/console.h"
#include "console/rendition.h"
#include "util/string_utils.h"

namespace {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;

void WriteByte(std::uint8_t byte) {
  const char ch = static_cast<char>(byte);
  WriteText(std::string_view(&ch, 1));
}

// A count parameter of the cursor moves: 0 or missing means 1.
std::int64_t CountParam(const TCsiSequence& seq) {
  const std::int32_t n = seq.Param(0);
  return n == 0 ? 1 : n;
}

// CUU cursor up.
void DoCUU(const TCsiSequence& seq) {
  const std::int64_t row = std::max<std::int64_t>(1, CursorRow() - CountParam(seq));
  MoveTo(CursorColumn(), static_cast<int>(row));
}

// CUD cursor down.
void DoCUD(const TCsiSequence& seq) {
  const std::int64_t row = std::min<std::int64_t>(kScreenRows, CursorRow() + CountParam(seq));
  MoveTo(CursorColumn(), static_cast<int>(row));
}

// CUF cursor forward.
void DoCUF(const TCsiSequence& seq) {
  const std::int64_t col = std::min<std::int64_t>(kScreenCols, CursorColumn() + CountParam(seq));
  MoveTo(static_cast<int>(col), CursorRow());
}

// CUB cursor back.
void DoCUB(const TCsiSequence& seq) {
  const std::int64_t col = std::max<std::int64_t>(1, CursorColumn() - CountParam(seq));
  MoveTo(static_cast<int>(col), CursorRow());
}

// CNL cursor next line: column 1, n rows down.
void DoCNL(const TCsiSequence& seq) {
  const std::int64_t row = std::min<std::int64_t>(kScreenRows, CursorRow() + CountParam(seq));
  MoveTo(1, static_cast<int>(row));
}

// CHA cursor horizontal absolute; this subset always goes to column 1.
void DoCHA() { MoveTo(1, CursorRow()); }

// CUP cursor position: row first, then column; 0 or missing is 1.
void DoCUP(const TCsiSequence& seq) {
  std::int32_t row = seq.Param(0);
  std::int32_t col = seq.Param(1);
  if (row == 0) row = 1;
  if (col == 0) col = 1;
  MoveTo(std::min(col, kScreenCols), std::min(row, kScreenRows));
}

// ED erase display: the whole screen, whatever the parameter.
void DoED() { ClearConsole(); }

// EL erase line: blanks from the cursor up to column 79. Column 80 is left
// alone because writing it would wrap the cursor onto the next row.
void DoEL() {
  const int count = kScreenCols - CursorColumn();
  if (count > 0) WriteText(RepeatChar(' ', static_cast<std::uint8_t>(count)));
}

// SGR select graphic rendition. Unlike the document, each number goes to the
// console at once, so the terminal sees every step the art file asked for.
void DoSGR(const TCsiSequence& seq) {
  if (seq.Count == 0) {
    SetAttribute(7);
    return;
  }
  for (int i = 0; i < seq.Count; ++i) SetAttribute(ApplyRendition(CurrentAttribute(), seq.Params[i]));
}

// DSR device status report: the cursor report is written as text, like any
// printable bytes.
void DoDSR() {
  const std::uint8_t row = CursorRow();
  const std::uint8_t col = CursorColumn();
  WriteText(ShortStr("\x1b[") + NumToStr(row) + ";" + NumToStr(col) + "R");
}

// SCP save cursor position.
void DoSCP(TAnsiState& state) {
  state.SavedCol = CursorColumn();
  state.SavedRow = CursorRow();
}

// RCP restore cursor position.
void DoRCP(const TAnsiState& state) { MoveTo(state.SavedCol, state.SavedRow); }

// The sink of finished sequences.
void RunSequence(TAnsiState& state, const TCsiSequence& seq) {
  switch (seq.Final) {
    case 'A': DoCUU(seq); break;
    case 'B': DoCUD(seq); break;
    case 'C': DoCUF(seq); break;
    case 'D': DoCUB(seq); break;
    case 'E': DoCNL(seq); break;
    case 'G': DoCHA(); break;
    case 'H':
    case 'f': DoCUP(seq); break;
    case 'J': DoED(); break;
    case 'K': DoEL(); break;
    case 'm': DoSGR(seq); break;
    case 'n': DoDSR(); break;
    case 's': DoSCP(state); break;
    case 'u': DoRCP(state); break;
    default: break;  // modes (h, l), device queries and the rest vanish
  }
}

// The sink of text bytes. `from_file` tells AnsiFeedChar (line feeds start a
// new line) from AnsiFeedText (line feeds are plain bytes).
void FeedText(const TAnsiState& state, std::uint8_t byte, bool from_file) {
  switch (byte) {
    case 0: break;
    case '\t': MoveTo(CursorColumn() + 8, CursorRow()); break;  // eight columns, not a tab stop
    case '\n':
      if (!from_file) {
        WriteByte(byte);
        break;
      }
      // A lone line feed starts the next line at column 1; after a carriage
      // return it only moves down, so CR LF gives one new line.
      if (state.PrevByte != '\r') WriteText("\r");
      WriteText("\n");
      break;
    case '\f': ClearConsole(); break;
    case '\x0e':
    case '\x0f': WriteText("X"); break;  // shift out and shift in would switch fonts on a terminal
    default: WriteByte(byte); break;
  }
}

void Feed(TAnsiState& state, std::uint8_t byte, bool from_file) {
  switch (state.Sequences.Feed(byte)) {
    case TCsiStep::Text: FeedText(state, byte, from_file); break;
    case TCsiStep::Sequence: RunSequence(state, state.Sequences.Sequence()); break;
    case TCsiStep::Swallowed: break;
  }
}

}  // namespace

void AnsiReset(TAnsiState& state) { state.Sequences.Reset(); }

void AnsiFeedChar(TAnsiState& state, std::uint8_t byte) {
  Feed(state, byte, true);
  state.PrevByte = byte;
}

void AnsiFeedText(TAnsiState& state, std::string_view text) {
  for (char ch : text) Feed(state, static_cast<std::uint8_t>(ch), false);
}
