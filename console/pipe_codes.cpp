// Pipe codes: "|" and two characters. "|00"-"|15" set the foreground and
// "|16" upward the background; codes whose first character names a group are
// screen codes (clear, new line, pauses, date, cursor moves).
#include <unistd.h>

#include "console/console.h"
#include "util/date_time.h"
#include "util/pipe_code.h"
#include "util/string_utils.h"

namespace {

void RingBell() {
  // The bell goes straight to the terminal, past the buffer and the mirror,
  // after what was drawn before it.
  ConOut->Deliver();
  ssize_t ignored = write(ConOut->Descriptor(), "\a", 1);
  (void)ignored;
}

void WriteDate() {
  DateTime now;
  GetNow(now);
  WriteText(FormatDateTime(now, "dd/mm/yyyy"));
}

void WriteTime() {
  DateTime now;
  GetNow(now);
  WriteText(FormatDateTime(now, "hh:II"));
}

struct ScreenCode {
  char first;
  char second;
  void (*action)();
};

const ScreenCode kScreenCodes[] = {
    {'B', 'E', RingBell},
    {'C', 'L', ClearConsole},
    {'C', 'P', ClearLineTail},
    {'C', 'R', NewLine},
    {'D', 'E', [] { SleepMs(500); }},
    {'D', 'M', [] { SleepMs(70); }},
    {'D', 'S', [] { SleepMs(1000); }},
    {'O', 'S', [] { WriteText("Unix"); }},
    {'P', 'A', [] { GetKey(); }},
    {'P', 'I', [] { WriteText(ShortStr(ConOut->CodeLead)); }},
    {'P', 'M',
     [] {
       WriteCoded(PausePrompt);
       GetKey();
     }},
    {'R', 'S', [] { RestoreScreen(SavedScreen); }},
    {'S', 'S', [] { SaveScreen(SavedScreen); }},
    {'T', 'D', WriteDate},
    {'T', 'T', WriteTime},
    {'X', 'X', [] { WriteText(" "); }},
    {'[', 'C', [] { MoveToColumn(40); }},  // the middle of the 80-column page, wherever the window puts it
    {'[', 'D', [] { MoveToRow(CursorRow() + 1); }},
    {'[', 'L', [] { MoveToColumn(CursorColumn() - 1); }},
    {'[', 'R', [] { MoveToColumn(CursorColumn() + 1); }},
    {'[', 'S', [] { MoveToColumn(1); }},
    {'[', 'U', [] { MoveToRow(CursorRow() - 1); }},
};

// First characters of the screen-code groups: a code that starts with one of
// these counts as handled even when its second character names no action.
constexpr std::string_view kGroups = "BCDOPRSTX[";

}  // namespace

std::uint8_t PipeColourAttr(std::uint8_t attr, int n) {
  if (n < 16) return static_cast<std::uint8_t>((attr & 112) + n);
  return static_cast<std::uint8_t>((attr & 15) + (n - 16) * 16);
}

bool RunScreenCode(const ShortStr& code) {
  if (code.size() < 2 || kGroups.find(code[0]) == std::string_view::npos) return false;
  for (const ScreenCode& entry : kScreenCodes) {
    if (entry.first == code[0] && entry.second == code[1]) {
      entry.action();
      break;
    }
  }
  return true;
}

void WriteCodedAt(int x, int y, std::uint8_t attr, const ShortStr& text) {
  std::uint8_t saved_attr = CurrentAttribute();
  std::uint8_t saved_col = CursorColumn();
  std::uint8_t saved_row = CursorRow();
  MoveTo(x, y);
  SetAttribute(attr);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ConOut->CodeLead) {
      ShortStr code = text.substr(i + 1, 2);
      const int n = PipeColourCode(code, kPipeCodedWriter);
      if (n >= 0) {
        SetAttribute(PipeColourAttr(CurrentAttribute(), n));
        i += 2;
        continue;
      }
      if (RunScreenCode(code)) {
        i += 2;
        continue;
      }
    }
    WriteText(std::string_view(&text[i], 1));
  }
  SetAttribute(saved_attr);
  MoveTo(saved_col, saved_row);
}

void WriteCoded(const ShortStr& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ConOut->CodeLead) {
      const int n = PipeColourCode(text.view().substr(i + 1), kPipeAtTextEnd | kPipeNoBaseMarks);
      if (n >= 0) {
        SetAttribute(PipeColourAttr(CurrentAttribute(), n));
        i += 2;
        continue;
      }
    }
    ConOut->PutCharacter(text[i]);
  }
  ConOut->Flush();
}
