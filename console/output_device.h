// TOutput: the one writer to the terminal. It keeps the terminal in raw mode
// while it exists, turns PC text attributes into SGR changes that always name
// the background, buffers output in 1024 bytes written with one call per flush
// point, tracks the cursor and mirrors every cell of the 80x25 page so that
// cells can be read back and the screen saved and restored without asking the
// terminal.
//
// The page is mapped onto the real window: a larger window shows it centred
// with a black surround, a smaller one shows its top-left part, and nothing is
// ever written past the window's last row or column, so the terminal never
// scrolls or wraps. After a change of window size the whole page is repainted
// from the mirror at its new place.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/short_string.h"

// One screen cell: attribute first, then the code page 437 character.
struct TCharInfo {
  std::uint8_t Attr;
  char Ch;
};

struct TConsoleLineRec {
  TCharInfo Cells[80];
};

// Rows 1 to 50 (only 1 to 25 are ever addressed); row r, column c lives at
// Rows[r - 1].Cells[c - 1].
struct TConsoleScreenRec {
  TConsoleLineRec Rows[50];
};

// A saved rectangle of the screen; a plain value kept by the caller.
struct TConsoleImageRec {
  TConsoleScreenRec Cells;
  std::uint8_t SnapCol;
  std::uint8_t SnapRow;
  std::uint8_t SnapAttr;
  std::uint8_t RectLeft;
  std::uint8_t RectRight;
  std::uint8_t RectTop;
  std::uint8_t RectBottom;
};

// The screen's byte sink: writes `count` bytes to `fd` and answers how many
// went. Default, and for nullptr: WriteDescriptor.
using OutputWriter = std::size_t (*)(int fd, const unsigned char* bytes, std::size_t count);
void SetOutputWriter(OutputWriter writer);
// write(2) of all the bytes, retried after a signal or a short write; stops at
// the first failure.
std::size_t WriteDescriptor(int fd, const unsigned char* bytes, std::size_t count);

// Whether a device made from now on puts a terminal on its alternate screen
// (a reader's own terminal: yes; a caller's link: no).
void SetAlternateScreenWanted(bool wanted);

// Installs the SIGWINCH handler that notes a change of window size; the device
// repaints at its next ServiceResize.
void InstallResizeHandler();

// For the termination signals: takes the terminal out of the page (synchronized
// output off, whole-screen scrolling, renditions off, cursor shown, alternate
// screen left, ASCII character set) with plain writes. Async-signal-safe.
// Answers whether the alternate screen was left.
bool LeavePageNow();

class TOutputLinux {
 public:
  // `live` false discards every flush (nothing buffered reaches the terminal).
  // `fd` is the descriptor written to and whose terminal is put in raw mode.
  explicit TOutputLinux(bool live, int fd = 1);
  ~TOutputLinux();
  TOutputLinux(const TOutputLinux&) = delete;
  TOutputLinux& operator=(const TOutputLinux&) = delete;

  ShortStr AttributeEscape(std::uint8_t attr) const;
  void SelectAttribute(std::uint8_t attr);
  void Enqueue(std::string_view bytes);
  void Flush();
  void SendNow(std::string_view bytes);
  void PlaceCursor(int x, int y);
  void EraseDisplay();
  void EraseLineTail();
  void PutCharacter(char ch);
  void PutText(std::string_view text);
  void PutTextLine(const ShortStr& text);
  void PutTextAt(int x, int y, std::uint8_t attr, const ShortStr& text);
  std::uint8_t CellAttrAt(int x, int y) const { return Cells.Rows[y - 1].Cells[x - 1].Attr; }
  char CellCharAt(int x, int y) const { return Cells.Rows[y - 1].Cells[x - 1].Ch; }
  void SnapshotScreen(TConsoleImageRec& image) const;
  void RestoreSnapshot(const TConsoleImageRec& image);
  // Raw mode for the terminal of the output descriptor; when that is no
  // terminal and it is standard output, for the keyboard's terminal instead.
  void SetRawTerminal(bool on);

  // When on, every byte 128-255 is sent as the UTF-8 form of its code page 437
  // glyph and bright foregrounds as SGR 90-97; all other bytes, and the mirror,
  // are unchanged. Off (raw code page 437), bright foregrounds are bold.
  void SetUtf8(bool on) { utf8_ = on; }
  bool Utf8() const { return utf8_; }
  int Descriptor() const { return fd_; }
  // Number of write calls made so far (for benchmarks and flush-point tests).
  unsigned long WriteCalls() const { return write_calls_; }

  // The character set and renditions for the chosen output: the PC character
  // set (ESC ( U) only for raw code page 437, then the current attribute in full.
  void ResetRendition();
  // A late finding that the terminal decodes UTF-8: translation on, the ASCII
  // character set back, and the page repainted from the mirror.
  void SwitchToUtf8();

  // The real window, in rows and columns, and where page cell (1, 1) sits in it.
  void SetWindow(int rows, int cols);
  int WindowRows() const { return win_rows_; }
  int WindowCols() const { return win_cols_; }
  int PageTop() const { return top_ + 1; }
  int PageLeft() const { return left_ + 1; }
  // Whether the window shows the whole 80x25 page.
  bool WholePageShown() const { return win_rows_ >= 25 && win_cols_ >= 80; }
  // Whether output goes to a terminal whose size can be asked.
  bool IsTerminal() const { return is_terminal_; }
  // When the window size changed since the last call: reads it, moves the page
  // and repaints it. Answers whether it repainted.
  bool ServiceResize();
  // Clears the whole window to black and draws every page cell it shows from the
  // mirror, then puts the attribute, the cursor and its visibility back.
  void Repaint();

  // The cursor is hidden while the page is shown, unless a field asks for it.
  void SetCursorVisible(bool visible);
  // Synchronized output: when the terminal supports it, what is sent between
  // BeginInstant and EndInstant is shown at once. Calls nest.
  void SetSyncSupported(bool supported) { sync_supported_ = supported; }
  bool SyncSupported() const { return sync_supported_; }
  void BeginInstant();
  void EndInstant();

  // Lean output: the buffer goes out only at Deliver (the magazine is about to
  // wait), when it is full, and at the end, not at the flush points of each
  // write; attributes go out with the cells that need them, the cursor moves
  // only to the next cell that changes, and a cell the terminal already shows
  // as asked costs nothing. What the terminal shows at each wait is the same.
  void SetLeanOutput(bool on);
  bool LeanOutput() const { return lean_; }
  // Sends what is waiting (in lean output the only way out besides a full
  // buffer); with the cursor shown it first goes where the device has it.
  void Deliver();
  // Rows `top` to `bottom` of the page move `lines` (1 up, -1 down) on the
  // terminal by a scroll region, where that is safe (lean UTF-8 output on a
  // local terminal); the caller then redraws those rows, and only the row that
  // came into view differs from what the terminal shows. Elsewhere nothing.
  void ScrollRows(int top, int bottom, int lines);

  // Ends the page: synchronized output off, renditions off, cursor shown,
  // alternate screen left, ASCII character set. What is written afterwards (the
  // exit banner, the help text) goes out as plain lines.
  void LeavePage();
  bool PageShown() const { return page_; }

  std::uint8_t CurAttr = 7;
  std::uint8_t RegionTop = 1;
  std::uint8_t RegionBottom = 25;
  std::uint8_t CurCol = 1;
  std::uint8_t CurRow = 1;
  char CodeLead = '|';
  TConsoleScreenRec Cells;
  bool Live = true;

 private:
  // What the terminal shows in a page cell, as far as the device knows.
  struct ShownCell {
    std::uint8_t attr;
    char ch;
    bool known;
  };

  void WriteOut(const char* bytes, std::size_t count, bool translate);
  bool Visible(int x, int y) const { return x >= 1 && y >= 1 && x <= vis_cols_ && y <= vis_rows_; }
  // Moves the terminal's cursor to page cell (x, y), which must be visible, the
  // shortest way known.
  void QueueCursorTo(int x, int y);
  // Bytes that glyph `ch` takes on the wire.
  std::size_t GlyphBytes(char ch) const;
  // Whether glyph `ch` in attribute `a` looks as in `b`: a blank on the same background.
  bool BlankLooksAlike(char ch, std::uint8_t a, std::uint8_t b) const;
  // Whether sending `cell`'s glyph again in the terminal's renditions leaves it as it is.
  bool ShowsInCurrentRenditions(const ShownCell& cell) const;
  // Queues the glyph of page cell (x, y) in `attr` when the window shows it.
  void QueueCell(int x, int y, char ch, std::uint8_t attr);
  // Makes `attr` the terminal's renditions.
  void QueueAttr(std::uint8_t attr);
  void ForgetShown();
  // Leaves a copy of the mirror at mirror_file_ (a hook for the tests).
  void DumpMirror();

  termios SavedSettings{};
  bool have_saved_settings_ = false;
  std::string pending_;  // output waiting to be written
  std::size_t capacity_ = 1024;
  int fd_ = 1;
  int raw_fd_ = 1;  // the terminal put in raw mode: standard output's, else the keyboard's
  bool utf8_ = false;
  unsigned long write_calls_ = 0;

  bool is_terminal_ = false;
  bool page_ = true;        // the page is shown (viewport on); off after LeavePage
  bool alternate_ = false;  // the terminal is on its alternate screen
  int win_rows_ = 25;
  int win_cols_ = 80;
  int top_ = 0;   // window rows above the page
  int left_ = 0;  // window columns left of the page
  int vis_rows_ = 25;
  int vis_cols_ = 80;
  // Where the terminal's cursor is, in page cells, when known.
  bool term_known_ = false;
  int term_col_ = 1;
  int term_row_ = 1;
  bool cursor_visible_ = false;
  bool sync_supported_ = false;
  int instant_depth_ = 0;
  bool lean_ = false;
  std::uint8_t term_attr_ = 7;  // the terminal's renditions, when known
  bool term_attr_known_ = false;
  ShownCell shown_[25][80] = {};
  std::string mirror_file_;  // where each repaint leaves a copy of the mirror, when set
  // The copy left there last (device and inode), the only file it may replace.
  std::uint64_t mirror_dev_ = 0;
  std::uint64_t mirror_ino_ = 0;
};

// The program's device: the Linux one, under the name the rest of the code uses.
using TOutput = TOutputLinux;
