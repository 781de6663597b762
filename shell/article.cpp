// Articles under their header screen.
#include "shell/article.h"

#include "ansi/ansi_display.h"
#include "console/console.h"
#include "shell/resources.h"
#include "shell/scratch_files.h"
#include "shell/session.h"
#include "util/string_utils.h"
#include "widgets/ansi_viewer.h"

namespace {
// Fields of several cells are padded with blanks: a zero byte would take a cell
// in the screen mirror but none on the terminal, and the two would part.
constexpr char kFieldPad = ' ';
}  // namespace

TFieldMarks ScanFieldMarks(char mark, char fill) {
  TFieldMarks marks;
  bool in_run = false;
  // A run that reaches column 80 goes on at column 1 of the next row.
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (CellChar(column, row) != mark) {
        in_run = false;
        continue;
      }
      if (in_run) {
        ++marks.back().Len;
      } else {
        in_run = true;
        marks.push_back(
            TCoord{static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row), CellAttr(column, row), 1});
      }
      WriteAt(column, row, marks.back().Attr, ShortStr(fill));
    }
  }
  return marks;
}

void FillField(const TFieldMarks& marks, std::size_t index, const ShortStr& text) {
  // A header without this field has nowhere to show it.
  if (index >= marks.size()) return;
  const TCoord& field = marks[index];
  ShortStr shown = field.Len > 1 ? PadRight(text, field.Len, kFieldPad) : text;
  WriteAt(field.X, field.Y, field.Attr, shown);
}

void ShowArticle(TSession& session, std::string_view key, const ShortStr& title, const ShortStr& author,
                 const ShortStr& category) {
  const std::string text = session.Scratch.Path(std::string(key) + ".txt");
  const std::string header = session.Scratch.Path(std::string(key) + "_hdr.ans");
  WriteResourceToFile(key, text);  // the same text in both modes
  WriteResourceToFile("article_hdr" + session.AsciiSuffix, header);
  SetForeground(7);
  ClearConsole();
  DisplayAnsiFile(header, 1000, session.PaceArgument);
  const TFieldMarks marks = ScanFieldMarks('!', ' ');
  FillField(marks, 0, title);
  FillField(marks, 1, author);
  FillField(marks, 2, category);
  MoveTo(1, 1);
  AnsiViewer(text, 7, 22, session.ViewerSettings());
  RemoveScratchFile(text);
  RemoveScratchFile(header);
}
