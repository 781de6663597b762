// AnsiViewer: loading, paging, the progress bar, the help window and saving.
#include "widgets/ansi_viewer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "console/console.h"
#include "console/scan_codes.h"
#include "util/file_access.h"
#include "widgets/ansi_document.h"
#include "widgets/input_dialog.h"
#include "widgets/menu_box.h"
#include "widgets/save_as_text.h"

namespace {

constexpr int kPageSize = 16;
constexpr int kBarColumn = 37;
constexpr int kBarRow = 23;
constexpr std::size_t kBlockSize = 4096;
constexpr std::uint8_t kReadWriteDenyNone = 66;
constexpr std::uint8_t kKeyEnter = '\r';
constexpr std::uint8_t kKeyCtrlS = 19;
constexpr std::uint8_t kKeyEscape = '\x1b';
constexpr int kKeyRow = 25;
// How long a word on the key row stays when no key comes.
constexpr int kKeyRowWordMs = 3000;
// Document lines show 79 columns: column 80 would wrap the terminal's cursor.
constexpr int kShownColumns = 79;

// The help window's lines, below its title.
const char* const kHelpLines[] = {
    "Up, Down         : One line up or down",
    "PgUp, Left       : One page up",
    "PgDn, Right, P   : One page down",
    "Home, End        : First page, last page",
    "Enter, N         : Next page; on the last page, back",
    "CTRL + S         : Save file to disk",
    "F1, ?            : This help         Esc : Back",
};
const char* const kSavingOffHelpLine = "CTRL + S         : saving is off for callers";

// The words for a save that failed with errno value `error`.
std::string SaveFailure(int error) {
  switch (error) {
    case EEXIST:
    case EISDIR: return "name taken";
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR: return "folder not writable";
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "disk full";
    default: {
      std::string reason(std::strerror(error));
      for (std::size_t i = 0; i < reason.size(); ++i)
        if (reason[i] >= 'A' && reason[i] <= 'Z') reason[i] = static_cast<char>(reason[i] - 'A' + 'a');
      return reason;
    }
  }
}

// n / d rounded to the nearest whole number, halves to the even neighbour.
int RoundedRatio(long long n, long long d) {
  long long q = n / d;
  long long r = n % d;
  if (2 * r > d || (2 * r == d && (q & 1) != 0)) ++q;
  return static_cast<int>(q);
}

class Viewer {
 public:
  Viewer(std::string_view file_name, int first_row, int last_row, const TViewerSettings& settings)
      : file_name_(file_name),
        first_row_(first_row),
        last_row_(last_row),
        settings_(settings),
        bar_(ViewerBarSettings(settings.Ascii)),
        document_(std::make_unique<TMsgBaseAnsi>()) {}

  void Load() {
    TFile file;
    AssignFile(file, file_name_);
    if (!OpenRetry(file, 1, kReadWriteDenyNone)) return;
    char block[kBlockSize];
    for (;;) {
      int got = 0;
      if (!ReadRetry(file, block, static_cast<int>(kBlockSize), got) || got <= 0) break;
      if (document_->ProcessBuffer(block, static_cast<std::size_t>(got))) break;
    }
    CloseFile(file);
  }

  void Run() {
    top_line_ = 1;
    Redraw();
    while (!done_) {
      // A word on the key row goes with the next key, or after a while by itself.
      if (key_row_saved_ && !KeyReadyWithin(kKeyRowWordMs)) PutKeyRowBack();
      std::uint8_t key = GetKey();
      PutKeyRowBack();
      if (key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - 32);
      if (key == 0)
        HandleExtended(GetKey());
      else
        HandleOrdinary(key);
    }
  }

 private:
  int Lines() const { return document_->Lines; }

  // Rows past the document's end are blanked, so that none keeps a line of
  // the page shown before.
  void Redraw() {
    BeginInstantUpdate();
    document_->DrawPage(first_row_, last_row_, top_line_);
    for (int row = first_row_; row <= last_row_; ++row) {
      if (top_line_ + row - first_row_ > Lines()) WriteAt(1, row, 0, RepeatText(' ', kShownColumns));
    }
    DrawBar();
    EndInstantUpdate();
  }

  // The bar's cells are written as cells, so that the screen mirror holds its
  // glyphs and colours and a saved screen puts back exactly what the reader saw.
  void DrawBar() {
    int shown = std::min(top_line_ + kPageSize - 1, Lines());
    int filled = 0;
    SetAttribute(0);
    PercentFill(bar_, shown, Lines(), filled, percent_);
    int rest = bar_.Width - filled;
    if (filled > 0) WriteAt(kBarColumn, kBarRow, bar_.DoneAttr, RepeatText(bar_.DoneChar, filled));
    if (rest > 0) WriteAt(kBarColumn + filled, kBarRow, bar_.RestAttr, RepeatText(bar_.RestChar, rest));
    SetAttribute(0);
  }

  static ShortStr RepeatText(char ch, int count) { return ShortStr(std::string(static_cast<std::size_t>(count), ch)); }

  void PageDown() {
    if (Lines() - kPageSize > top_line_) {
      top_line_ += kPageSize;
      if (top_line_ + kPageSize > Lines()) top_line_ = Lines() - kPageSize + 1;
      Redraw();
    }
  }

  void HandleExtended(std::uint8_t code) {
    switch (code) {
      case ScanCode::F1: ShowHelp(); break;
      case ScanCode::Home:
        if (top_line_ > 1) {
          top_line_ = 1;
          Redraw();
        }
        break;
      case ScanCode::Up:
        if (top_line_ > 1) {
          --top_line_;
          ScrollPageRows(first_row_, last_row_, -1);
          Redraw();
        }
        break;
      case ScanCode::PgUp:
      case ScanCode::Left:
        if (top_line_ > 1) {
          top_line_ = std::max(top_line_ - kPageSize, 1);
          Redraw();
        }
        break;
      case ScanCode::Right:
      case ScanCode::PgDn: PageDown(); break;
      case ScanCode::End:
        if (top_line_ + kPageSize <= Lines()) {
          top_line_ = Lines() - kPageSize + 1;
          Redraw();
        }
        break;
      case ScanCode::Down:
        if (top_line_ + kPageSize <= Lines()) {
          ++top_line_;
          ScrollPageRows(first_row_, last_row_, 1);
          Redraw();
        }
        break;
      default: break;
    }
  }

  void HandleOrdinary(std::uint8_t key) {
    if (key == kKeyEnter || key == 'N') {
      if (percent_ == 100) done_ = true;
      PageDown();
    } else if (key == 'P') {
      PageDown();
    } else if (key == kKeyCtrlS) {
      if (settings_.SavingOff)
        SayOnKeyRow("saving is off for callers");
      else
        Save();
    } else if (key == '?') {
      ShowHelp();  // for terminals that keep F1 for their own help
    } else if (key == kKeyEscape) {
      done_ = true;
    }
  }

  void ShowHelp() {
    TConsoleImageRec& screen = saved_view_;
    SaveScreen(screen);
    DrawPanel(6, static_cast<std::uint8_t>(first_row_ + 2), 70, static_cast<std::uint8_t>(first_row_ + 14), 0);
    WriteAt(8, first_row_ + 3, 31, "Help");
    int row = first_row_ + 5;
    for (const char* line : kHelpLines) {
      // A board's callers cannot save: their help says so on the save line.
      const bool save_line = std::strncmp(line, "CTRL + S", 8) == 0;
      WriteAt(10, row++, 112, save_line && settings_.SavingOff ? kSavingOffHelpLine : line);
    }
    WriteAt(10, first_row_ + 12, 112, "Press any key...");
    // A cursor key is two key bytes; its scan code must not reach the viewer as a letter.
    if (GetKey() == 0) GetKey();
    RestoreScreen(screen);
  }

  void Save() {
    TConsoleImageRec& screen = saved_view_;
    SaveScreen(screen);
    ShortStr answer;
    const bool confirmed = InputDialog(15, 12, 67, 17, "Enter Filename:", answer);
    RestoreScreen(screen);
    if (!confirmed) return;  // the reader said no: nothing to tell
    // The name comes from the reader, who may be a caller on a board: it may only
    // name a new file in the save folder, and none of the magazine's own files.
    const std::string target = settings_.SaveDir + answer.str();
    if (!IsSafeFileName(answer) || (settings_.RefusesName && settings_.RefusesName(target))) {
      SayOnKeyRow("not saved: name refused");
      return;
    }
    int error = 0;
    if (SaveAsText(file_name_, target, error))
      SayOnKeyRow(Shortened("saved as ", target));
    else
      SayOnKeyRow("not saved: " + SaveFailure(error));
  }

  // `lead` and `path`, the path cut at its front to fit the key row.
  static std::string Shortened(std::string_view lead, std::string_view path) {
    constexpr std::size_t kRoom = 75;
    if (lead.size() + path.size() <= kRoom) return std::string(lead) + std::string(path);
    return std::string(lead) + "..." + std::string(path.substr(path.size() - (kRoom - lead.size() - 3)));
  }

  // A word on the key row under the header, until the next key puts the row back.
  void SayOnKeyRow(std::string_view text) {
    if (!key_row_saved_) {
      for (int x = 1; x <= 80; ++x) key_row_[x - 1] = TCharInfo{CellAttr(x, kKeyRow), CellChar(x, kKeyRow)};
      key_row_saved_ = true;
    }
    std::string line = "  " + std::string(text);
    line.resize(79, ' ');
    WriteAt(1, kKeyRow, 15, line);
  }

  void PutKeyRowBack() {
    if (!key_row_saved_) return;
    key_row_saved_ = false;
    TConsoleImageRec& row = saved_view_;
    row.Cells.Rows[0] = TConsoleLineRec{};
    for (int x = 1; x <= 79; ++x) row.Cells.Rows[0].Cells[x - 1] = key_row_[x - 1];
    row.SnapCol = CursorColumn();
    row.SnapRow = CursorRow();
    row.SnapAttr = CurrentAttribute();
    row.RectLeft = 1;
    row.RectRight = 79;
    row.RectTop = kKeyRow;
    row.RectBottom = kKeyRow;
    RestoreScreen(row);
  }

  std::string file_name_;
  int first_row_;
  int last_row_;
  const TViewerSettings& settings_;
  RecPercent bar_;
  std::unique_ptr<TMsgBaseAnsi> document_;
  int top_line_ = 1;
  std::uint16_t percent_ = 0;
  bool done_ = false;
  TCharInfo key_row_[80] = {};
  bool key_row_saved_ = false;
  // One saved screen is enough: the help window, the save dialog and the key
  // row never nest.
  TConsoleImageRec saved_view_{};
};

}  // namespace

RecPercent ViewerBarSettings(bool ascii) {
  if (ascii) return RecPercent{35, '=', 7, '#', 7, {}};
  return RecPercent{35, '\xDF', 8, '\xDF', 7, {}};
}

void PercentFill(const RecPercent& bar, int shown, int lines, int& filled, std::uint16_t& percent) {
  if (shown <= 0 || lines <= 0) {
    filled = 0;
    percent = 0;
    return;
  }
  filled = RoundedRatio(static_cast<long long>(shown) * bar.Width, lines);
  percent = static_cast<std::uint16_t>(RoundedRatio(static_cast<long long>(shown) * 100, lines));
}

ShortStr PercentBar(const RecPercent& bar, int shown, int lines, std::uint16_t& percent) {
  int filled = 0;
  PercentFill(bar, shown, lines, filled, percent);
  SetAttribute(0);
  ShortStr text = AttrEscape(bar.DoneAttr);
  text += std::string(static_cast<std::size_t>(std::max(filled, 0)), bar.DoneChar);
  text += AttrEscape(bar.RestAttr);
  text += std::string(static_cast<std::size_t>(std::max(bar.Width - filled, 0)), bar.RestChar);
  return text;
}

void AnsiViewer(std::string_view file_name, std::uint8_t first_row, std::uint8_t last_row,
                const TViewerSettings& settings) {
  SetAttribute(7);
  if (!IsFile(file_name)) return;
  Viewer viewer(file_name, first_row, last_row, settings);
  viewer.Load();
  viewer.Run();
  MoveTo(1, 25);
}
