// Articles under their header screen.
#include "shell/article.h"

#include "ansi/ansi_display.h"
#include "console/console.h"
#include "shell/exit_steps.h"
#include "shell/program_state.h"
#include "shell/resources.h"
#include "shell/scratch_files.h"
#include "util/string_utils.h"
#include "widgets/ansi_viewer.h"

std::vector<TCoord> FieldMarks;

namespace {
// Fields of several cells are padded with blanks: a zero byte would take a cell
// in the screen mirror but none on the terminal, and the two would part.
constexpr char kFieldPad = ' ';

void ReleaseFieldMarks() { FieldMarks.clear(); }
}  // namespace

void ScanFieldMarks(char mark, char fill) {
  SetFieldMarksReleaseStep(ReleaseFieldMarks);
  FieldMarks.clear();
  bool in_run = false;
  // A run that reaches column 80 goes on at column 1 of the next row.
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (CellChar(column, row) != mark) {
        in_run = false;
        continue;
      }
      if (in_run) {
        ++FieldMarks.back().Len;
      } else {
        in_run = true;
        FieldMarks.push_back(TCoord{static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row),
                                    CellAttr(column, row), 1});
      }
      WriteAt(column, row, FieldMarks.back().Attr, ShortStr(fill));
    }
  }
}

void FillField(std::size_t index, const ShortStr& text) {
  // A header without this field has nowhere to show it.
  if (index >= FieldMarks.size()) return;
  const TCoord& field = FieldMarks[index];
  ShortStr shown = field.Len > 1 ? PadRight(text, field.Len, kFieldPad) : text;
  WriteAt(field.X, field.Y, field.Attr, shown);
}

void ShowArticle(const ShortStr& key, const ShortStr& title, const ShortStr& author, const ShortStr& category) {
  const ShortStr text = ScratchPath(key + ".txt");
  const ShortStr header = ScratchPath(key + "_hdr.ans");
  WriteResourceToFile(key, text);  // the same text in both modes
  WriteResourceToFile("article_hdr" + AsciiSuffix, header);
  SetForeground(7);
  ClearConsole();
  DisplayAnsiFile(header, 1000);
  ScanFieldMarks('!', ' ');
  FillField(0, title);
  FillField(1, author);
  FillField(2, category);
  MoveTo(1, 1);
  AnsiViewer(text, 7, 22);
  RemoveScratchFile(text);
  RemoveScratchFile(header);
}
