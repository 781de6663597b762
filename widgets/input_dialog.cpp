// InputDialog and the writer of its art.
#include "widgets/input_dialog.h"

#include <algorithm>

#include "console/console.h"
#include "console/csi_tokenizer.h"
#include "console/rendition.h"
#include "console/scan_codes.h"
#include "util/string_utils.h"
#include "widgets/line_edit.h"

namespace {

// Five lines of 55 columns each, written one below the other; generated
// from tools/screens/src/dialog.pce.
#include "widgets/dialog_art.inc"

constexpr std::uint8_t kButtonAttr = 120;
constexpr std::uint8_t kYesChosenAttr = 63;  // white on cyan
constexpr std::uint8_t kNoChosenAttr = 79;   // white on red
constexpr std::uint8_t kPromptAttr = 127;
constexpr std::uint8_t kEditFillAttr = 120;
constexpr std::uint8_t kEditTextAttr = 112;
constexpr std::uint8_t kKeyEnter = '\r';

}  // namespace

// Feeds the line to the tokenizer byte by byte and writes plain text in runs, from `run` up to the
// first byte that is not text. `attr` changes along the way and is handed back, so that a caller
// can carry it into the next line.
std::uint8_t WriteArtLine(int x, int y, std::uint8_t attr, const ShortStr& line) {
  MoveTo(x, y);
  TCsiTokenizer sequences;
  std::size_t run = 0;  // start of the text not yet written
  auto write_run = [&](std::size_t end) {
    if (end > run) {
      SetAttribute(attr);
      WriteText(line.view().substr(run, end - run));
    }
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const TCsiStep step = sequences.Feed(static_cast<std::uint8_t>(line[i]));
    if (step == TCsiStep::Text) continue;
    // The pending text goes out before the sequence takes effect, because it still belongs to the
    // old attribute and cursor position.
    write_run(i);
    // Inside a sequence this keeps the run empty, so write_run does nothing until text follows.
    run = i + 1;
    if (step != TCsiStep::Sequence) continue;
    // Colours and cursor-forward are the only sequences art lines use.
    const TCsiSequence& seq = sequences.Sequence();
    if (seq.Final == 'm') {
      attr = ApplyRenditions(attr, seq);
    } else if (seq.Final == 'C') {
      // A count of 0 moves one column, the same as a count of 1.
      const std::int64_t n = seq.Param(0) == 0 ? 1 : seq.Param(0);
      // Stops at column 80: from column 70 a count of 20 gives 80, not 90.
      MoveTo(static_cast<int>(std::min<std::int64_t>(CursorColumn() + n, 80)), CursorRow());
    }
  }
  write_run(line.size());
  return attr;
}

bool InputDialog(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, const ShortStr& prompt,
                 ShortStr& answer) {
  // YES is the default: Enter twice saves what was typed.
  bool yes = true;
  // With x1 = 15 and x2 = 67, mid is 15 + 26 = 41, so YES starts at column 36 and NO at 46.
  int mid = x1 + (x2 - x1) / 2;
  std::uint8_t saved_col = CursorColumn();
  std::uint8_t saved_row = CursorRow();
  std::uint8_t saved_attr = CurrentAttribute();

  std::uint8_t art_attr = saved_attr;
  // Each line starts in the attribute the line before ended with, so a colour set once holds until
  // the next change.
  for (int k = 0; k < 5; ++k) art_attr = WriteArtLine(x1, y1 + k, art_attr, kDialogArt[k]);
  WriteAt(x1 + 3, y1 + 1, kPromptAttr, prompt);
  WriteAt(mid - 5, y2 - 2, kButtonAttr, " YES ");
  WriteAt(mid + 5, y2 - 2, kButtonAttr, " NO ");

  // For x1 = 15 and x2 = 67 this is 49 columns, 18 to 66, which ends just left of x2.
  int field = x2 - x1 - 3;
  bool escaped = false;
  answer =
      LineEdit(static_cast<std::uint8_t>(x1 + 3), static_cast<std::uint8_t>(y1 + 2), static_cast<std::uint8_t>(field),
               static_cast<std::uint8_t>(field), '\xB0', kEditFillAttr, kEditTextAttr, answer, &escaped);

  // Esc in the name field cancels the dialog: no question follows.
  bool decided = escaped;
  if (escaped) yes = false;
  while (!decided) {
    // Both buttons are drawn plain first, so that the one chosen before loses its colour.
    WriteAt(mid - 5, y2 - 2, kButtonAttr, " YES ");
    WriteAt(mid + 5, y2 - 2, kButtonAttr, " NO ");
    if (yes)
      WriteAt(mid - 5, y2 - 2, kYesChosenAttr, " YES ");
    else
      WriteAt(mid + 5, y2 - 2, kNoChosenAttr, " NO ");
    std::uint8_t key = GetKey();
    if (key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - 32);
    if (key == 0) {
      // The scan code has to be read here; left waiting, it would be taken for an ordinary key on
      // the next turn.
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
  // Every way out, Esc included, passes here, so the caller gets its cursor and attribute back.
  SetAttribute(saved_attr);
  MoveTo(saved_col, saved_row);
  return yes;
}
