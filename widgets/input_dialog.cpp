// InputDialog and the writer of its art.
#include "widgets/input_dialog.h"

#include "console/console.h"
#include "console/scan_codes.h"
#include "util/string_utils.h"
#include "widgets/line_edit.h"

namespace {

// Five lines of 55 columns each, written one below the other.
const char* const kDialogArt[5] = {
    "\x1b[1;37m\xDC\xDB\xDF\xDF\x1b[0;37;40m\xDF\x1b[1m\xDF\x1b[0;37;40m\xDF\xB2\xDF\xDF\xDF\xDF\x1b[1;30m"
    "\xDF\x1b[0;37;40m\xDF\x1b[1;30m\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF"
    "\xDF\xDF\xDF\xDF\xDF\x1b[0;37;40m\xDF\x1b[1;30m\xDF\xDF\xDF\xDF \xDF\xDF\xDF\xB1\xB1\xDF\xDF\xDF\xDF\xDF"
    "\xDB\xDC\x1b[0m",
    "\xB2\x1b[1C\xDC\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\x1b[30;47m                \x1b[37"
    ";40m\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDC\x1b[1C\x1b[1"
    ";30m\xDB\x1b[0m",
    "\x1b[1;30m\xDB\x1b[1C\x1b[0;30;47m                                                  \x1b[37;40m\xDB\x1b"
    "[1C\x1b[1;47m\xDF\x1b[0m",
    "\x1b[1;30m\xDB\x1b[1C\x1b[0;37;40m\xDF\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB"
    "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB"
    "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDF\x1b[1C\x1b[1m\xDB\x1b[0m",
    "\x1b[1;30m\xDF\xDB\xDC\xDC\xDC\xDC \xDC\xB2\xB2\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC"
    "\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\x1b[0;37;40m\xDC\x1b[1;30m\xDC\xDC\x1b[0;37;"
    "40m\xDC\x1b[1;30m\xDC\x1b[0;37;40m\xDC\x1b[30;47m\xB0\xB0\x1b[37;40m\xDC\xDC\x1b[1m\xDC\xDC\x1b[0;37;"
    "40m\xDC\x1b[1m\xDC\xDC\x1b[0;30;47m\xB0\x1b[1;37;40m\xDF\x1b[0m",
};

constexpr std::uint8_t kButtonAttr = 120;
constexpr std::uint8_t kYesChosenAttr = 63;  // white on cyan
constexpr std::uint8_t kNoChosenAttr = 79;   // white on red
constexpr std::uint8_t kPromptAttr = 127;
constexpr std::uint8_t kEditFillAttr = 120;
constexpr std::uint8_t kEditTextAttr = 112;
constexpr std::uint8_t kKeyEnter = 13;

// ANSI colour k is PC colour kAnsiToPc[k].
constexpr std::uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::uint8_t ApplyRendition(std::uint8_t attr, int n) {
  if (n == 0) return 7;
  if (n == 1) return static_cast<std::uint8_t>(attr | 8);
  if (n == 5) return static_cast<std::uint8_t>(attr | 128);
  if (n >= 30 && n <= 37) return static_cast<std::uint8_t>((attr & 0xF8) | kAnsiToPc[n - 30]);
  if (n >= 40 && n <= 47) return static_cast<std::uint8_t>((attr & 0x8F) | (kAnsiToPc[n - 40] << 4));
  return attr;
}

}  // namespace

std::uint8_t WriteArtLine(int x, int y, std::uint8_t attr, const ShortStr& line) {
  MoveTo(x, y);
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      // CSI: numeric parameters, then the final byte; SGR and CUF are the only
      // ones art lines use.
      std::size_t end = i + 2;
      int params[16] = {};
      int count = 0;
      while (end < line.size() && ((line[end] >= '0' && line[end] <= '9') || line[end] == ';')) {
        if (line[end] == ';') {
          if (count < 15) ++count;
        } else if (params[count] < 1000) {
          params[count] = params[count] * 10 + (line[end] - '0');
        }
        ++end;
      }
      char final = end < line.size() ? line[end] : '\0';
      if (final == 'm') {
        for (int k = 0; k <= count; ++k) attr = ApplyRendition(attr, params[k]);
      } else if (final == 'C') {
        MoveTo(CursorColumn() + (params[0] == 0 ? 1 : params[0]), CursorRow());
      }
      i = end + 1;
      continue;
    }
    std::size_t run_end = i;
    while (run_end < line.size() && line[run_end] != '\x1b') ++run_end;
    SetAttribute(attr);
    WriteText(line.view().substr(i, run_end - i));
    i = run_end;
  }
  return attr;
}

bool InputDialog(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, const ShortStr& prompt,
                 ShortStr& answer) {
  bool yes = false;
  int mid = x1 + (x2 - x1) / 2;
  std::uint8_t saved_col = CursorColumn();
  std::uint8_t saved_row = CursorRow();
  std::uint8_t saved_attr = CurrentAttribute();

  std::uint8_t art_attr = saved_attr;
  for (int k = 0; k < 5; ++k) art_attr = WriteArtLine(x1, y1 + k, art_attr, kDialogArt[k]);
  WriteAt(x1 + 3, y1 + 1, kPromptAttr, prompt);
  WriteAt(mid - 5, y2 - 2, kButtonAttr, " YES ");
  WriteAt(mid + 5, y2 - 2, kButtonAttr, " NO ");

  int field = x2 - x1 - 3;
  answer = LineEdit(static_cast<std::uint8_t>(x1 + 3), static_cast<std::uint8_t>(y1 + 2),
                    static_cast<std::uint8_t>(field), static_cast<std::uint8_t>(field), '\xB0', kEditFillAttr,
                    kEditTextAttr, answer);

  bool decided = false;
  while (!decided) {
    WriteAt(mid - 5, y2 - 2, kButtonAttr, " YES ");
    WriteAt(mid + 5, y2 - 2, kButtonAttr, " NO ");
    if (yes)
      WriteAt(mid - 5, y2 - 2, kYesChosenAttr, " YES ");
    else
      WriteAt(mid + 5, y2 - 2, kNoChosenAttr, " NO ");
    std::uint8_t key = GetKey();
    if (key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - 32);
    if (key == 0) {
      std::uint8_t code = GetKey();
      if (code == ScanCode::Left) yes = true;
      if (code == ScanCode::Right) yes = false;
    } else if (key == kKeyEnter) {
      decided = true;
    } else if (key == ' ') {
      yes = !yes;
    } else if (key == 'Y') {
      yes = true;
      decided = true;
    } else if (key == 'N') {
      yes = false;
      decided = true;
    }
  }
  SetAttribute(saved_attr);
  MoveTo(saved_col, saved_row);
  return yes;
}
