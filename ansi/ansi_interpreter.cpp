// The ANSI interpreter: a three-state byte machine over the console facade.
// Ordinary bytes are written one by one at the cursor in the current attribute;
// ESC [ sequences move the cursor, clear, or change the attribute. The attribute
// lives in the console, never here.
#include "ansi/ansi_interpreter.h"

#include <algorithm>
#include <cstdint>

#include "console/console.h"
#include "util/string_utils.h"

namespace {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;

bool IsParamByte(std::uint8_t byte) { return (byte >= '0' && byte <= '9') || byte == ';' || byte == '?'; }

void WriteByte(std::uint8_t byte) {
  const char ch = static_cast<char>(byte);
  WriteText(std::string_view(&ch, 1));
}

// A count parameter of the cursor moves: 0 or missing means 1.
std::int64_t CountParam(std::string_view params) {
  const std::int32_t n = AnsiNextParam(params);
  return n == 0 ? 1 : n;
}

// CUU cursor up.
void DoCUU(std::string_view params) {
  const std::int64_t row = std::max<std::int64_t>(1, CursorRow() - CountParam(params));
  MoveTo(CursorColumn(), static_cast<int>(row));
}

// CUD cursor down.
void DoCUD(std::string_view params) {
  const std::int64_t row = std::min<std::int64_t>(kScreenRows, CursorRow() + CountParam(params));
  MoveTo(CursorColumn(), static_cast<int>(row));
}

// CUF cursor forward.
void DoCUF(std::string_view params) {
  const std::int64_t col = std::min<std::int64_t>(kScreenCols, CursorColumn() + CountParam(params));
  MoveTo(static_cast<int>(col), CursorRow());
}

// CUB cursor back.
void DoCUB(std::string_view params) {
  const std::int64_t col = std::max<std::int64_t>(1, CursorColumn() - CountParam(params));
  MoveTo(static_cast<int>(col), CursorRow());
}

// CNL cursor next line: column 1, n rows down.
void DoCNL(std::string_view params) {
  const std::int64_t row = std::min<std::int64_t>(kScreenRows, CursorRow() + CountParam(params));
  MoveTo(1, static_cast<int>(row));
}

// CHA cursor horizontal absolute; this subset always goes to column 1.
void DoCHA() { MoveTo(1, CursorRow()); }

// CUP cursor position: row first, then column; 0 or missing is 1.
void DoCUP(std::string_view params) {
  std::int32_t row = AnsiNextParam(params);
  std::int32_t col = AnsiNextParam(params);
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

// The attribute that one SGR parameter gives from attribute `a`.
std::uint8_t RenditionOf(std::uint8_t a, std::int32_t n) {
  if (n == 0) return 7;
  if (n == 1) return a | 8;
  if (n == 5) return a | 128;
  if (n == 7) {
    const std::uint8_t plain = a & 247;  // reverse video drops the bright bit
    return static_cast<std::uint8_t>(((plain >> 4) & 7) | ((plain & 7) << 4) | (plain & 128));
  }
  if (n >= 30 && n <= 37) return static_cast<std::uint8_t>((a & 248) | AnsiToPcColour(n - 30));
  // A new background clears blink: the blink bit doubles as the bright background.
  if (n >= 40 && n <= 47) return static_cast<std::uint8_t>((a & 15) | (AnsiToPcColour(n - 40) << 4));
  return a;
}

// SGR select graphic rendition: each parameter changes the attribute at once.
void DoSGR(std::string_view params) {
  if (params.empty()) {
    SetAttribute(7);
    return;
  }
  while (!params.empty()) {
    const std::int32_t n = AnsiNextParam(params);
    SetAttribute(RenditionOf(CurrentAttribute(), n));
  }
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

void RunSequence(TAnsiState& state, std::uint8_t final_byte) {
  const std::string_view params = state.Params;
  switch (final_byte) {
    case 'A': DoCUU(params); break;
    case 'B': DoCUD(params); break;
    case 'C': DoCUF(params); break;
    case 'D': DoCUB(params); break;
    case 'E': DoCNL(params); break;
    case 'G': DoCHA(); break;
    case 'H':
    case 'f': DoCUP(params); break;
    case 'J': DoED(); break;
    case 'K': DoEL(); break;
    case 'm': DoSGR(params); break;
    case 'n': DoDSR(); break;
    case 's': DoSCP(state); break;
    case 'u': DoRCP(state); break;
    default: break;  // modes (h, l), device queries and the rest vanish
  }
}

// A byte in Normal mode. `from_file` tells AnsiFeedChar (line feeds start a new
// line) from AnsiFeedText (line feeds are plain bytes).
void FeedNormal(TAnsiState& state, std::uint8_t byte, bool from_file) {
  switch (byte) {
    case 0: break;
    case 9: MoveTo(CursorColumn() + 8, CursorRow()); break;  // eight columns, not a tab stop
    case 10:
      if (!from_file) {
        WriteByte(byte);
        break;
      }
      // A lone line feed starts the next line at column 1; after a carriage
      // return it only moves down, so CR LF gives one new line.
      if (state.PrevByte != 13) WriteText("\r");
      WriteText("\n");
      break;
    case 12: ClearConsole(); break;
    case 14:
    case 15: WriteText("X"); break;  // shift out and shift in would switch fonts on a terminal
    case 27: state.Mode = TAnsiMode::EscapeSeen; break;
    default: WriteByte(byte); break;
  }
}

void Feed(TAnsiState& state, std::uint8_t byte, bool from_file) {
  switch (state.Mode) {
    case TAnsiMode::Normal: FeedNormal(state, byte, from_file); break;
    case TAnsiMode::EscapeSeen:
      if (byte == '[') {
        state.Mode = TAnsiMode::InSequence;
        state.Params.clear();
      } else {
        state.Mode = TAnsiMode::Normal;  // only ESC [ is understood; the byte is dropped
      }
      break;
    case TAnsiMode::InSequence: AnsiFinalByte(state, byte); break;
  }
}

}  // namespace

std::uint8_t AnsiToPcColour(int ansi_index) {
  static constexpr std::uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPcColour[ansi_index & 7];
}

std::int32_t AnsiNextParam(std::string_view& params) {
  std::int64_t value = 0;
  std::size_t pos = 0;
  while (pos < params.size() && params[pos] >= '0' && params[pos] <= '9') {
    value = std::min<std::int64_t>(INT32_MAX, value * 10 + (params[pos] - '0'));
    ++pos;
  }
  // The separator after the number, if any, goes with it.
  params.remove_prefix(pos < params.size() ? pos + 1 : pos);
  return static_cast<std::int32_t>(value);
}

void AnsiReset(TAnsiState& state) {
  state.Mode = TAnsiMode::Normal;
  state.Params.clear();
}

void AnsiFinalByte(TAnsiState& state, std::uint8_t byte) {
  if (IsParamByte(byte)) {
    state.Params.push_back(static_cast<char>(byte));
    return;
  }
  // Any other byte ends the sequence and is never written, even CR or LF.
  RunSequence(state, byte);
  AnsiReset(state);
}

void AnsiFeedChar(TAnsiState& state, std::uint8_t byte) {
  Feed(state, byte, true);
  state.PrevByte = byte;
}

void AnsiFeedText(TAnsiState& state, std::string_view text) {
  for (char ch : text) Feed(state, static_cast<std::uint8_t>(ch), false);
}
