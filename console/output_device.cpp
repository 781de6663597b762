// TOutput: buffered, mirrored screen output mapped onto the real window.
#include "console/output_device.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "console/cp437.h"
#include "console/input_device.h"
#include "console/rendition.h"
#include "console/terminal_mode.h"
#include "util/platform.h"
#include "util/string_utils.h"

namespace {
// SGR colour digit of each PC base colour, from the one colour table.
char ColourDigit(int pc_colour) { return static_cast<char>('0' + PcToAnsiColour(pc_colour)); }

OutputWriter g_writer = WriteDescriptor;
bool g_alternate_wanted = true;
volatile sig_atomic_t g_window_resized = 0;
// What LeavePageNow has to undo; kept equal to the device's own state.
volatile sig_atomic_t g_page_fd = -1;
volatile sig_atomic_t g_alternate_on = 0;
// A synchronized update was begun on the page. It stays set after the update's
// end, since a resize may have dropped that end before it went out.
volatile sig_atomic_t g_sync_on = 0;

void OnWindowResized(int) { g_window_resized = 1; }

void BlankScreen(TConsoleScreenRec& screen, std::uint8_t attr) {
  for (auto& row : screen.Rows)
    for (auto& cell : row.Cells) cell = TCharInfo{attr, ' '};
}

// The escape that takes the terminal from attribute `from` to `to`. `fresh`:
// the terminal's renditions are not known, so everything is named. The
// background is always named, so that an erase paints the page's own black
// and not the terminal's default background.
std::string EscapeBetween(std::uint8_t from, std::uint8_t to, bool utf8, bool fresh) {
  if (from == to && !fresh) return std::string();
  int fg = to & 15;
  int bg = to >> 4;
  int old_fg = from & 15;
  int old_bg = from >> 4;
  std::string params;
  auto add = [&params](std::string_view part) {
    if (!params.empty()) params += ';';
    params += part;
  };
  // Bold and blink go off only with a full reset.
  bool reset = fresh || (!utf8 && old_fg > 7 && fg < 8) || (old_bg > 7 && bg < 8);
  if (reset) {
    add("0");
    old_fg = -1;
    old_bg = -1;
  }
  if (utf8) {
    // Bright foregrounds as their own colours: many terminals do not brighten bold.
    if (fg != old_fg) {
      char digits[2] = {fg > 7 ? '9' : '3', ColourDigit(fg)};
      add(std::string_view(digits, 2));
    }
  } else {
    if (fg > 7 && old_fg < 8) add("1");
    if (old_fg < 0 || (fg & 7) != (old_fg & 7)) {
      char digits[2] = {'3', ColourDigit(fg)};
      add(std::string_view(digits, 2));
    }
  }
  if (bg > 7 && old_bg < 8) add("5");
  char digits[2] = {'4', ColourDigit(bg)};
  add(std::string_view(digits, 2));
  return "\x1b[" + params + "m";
}

std::string CursorTo(int row, int col) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }

// Control bytes occupy a mirror cell but would act on the terminal; what a
// terminal shows for them is a blank.
char Shown(char ch) {
  auto byte = static_cast<std::uint8_t>(ch);
  return (byte < 32 || byte == 127) ? ' ' : ch;
}

constexpr char kLeaveTail[] = "\x1b(B\x1b[0m";
}  // namespace

void SetOutputWriter(OutputWriter writer) { g_writer = writer ? writer : WriteDescriptor; }

std::size_t WriteDescriptor(int fd, const unsigned char* bytes, std::size_t count) {
  std::size_t sent = 0;
  while (sent < count) {
    const ssize_t done = write(fd, bytes + sent, count - sent);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) break;
    sent += static_cast<std::size_t>(done);
  }
  return sent;
}

void SetAlternateScreenWanted(bool wanted) { g_alternate_wanted = wanted; }

void InstallResizeHandler() {
  struct sigaction action {};
  action.sa_handler = OnWindowResized;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
}

bool LeavePageNow() {
  int fd = g_page_fd;
  if (fd < 0) return false;
  bool alternate = g_alternate_on;
  static const char kSyncOff[] = "\x1b[?2026l";
  static const char kPlain[] = "\x1b[r\x1b[?25h";
  static const char kAlternateOff[] = "\x1b[?1049l";
  if (g_sync_on) WriteAllSignalSafe(fd, kSyncOff, sizeof kSyncOff - 1);
  WriteAllSignalSafe(fd, kPlain, sizeof kPlain - 1);
  if (alternate) WriteAllSignalSafe(fd, kAlternateOff, sizeof kAlternateOff - 1);
  WriteAllSignalSafe(fd, kLeaveTail, sizeof kLeaveTail - 1);
  g_page_fd = -1;
  g_alternate_on = 0;
  g_sync_on = 0;
  return alternate;
}

TOutputLinux::TOutputLinux(bool live, int fd) : fd_(fd) {
  pending_.reserve(1024);  // drawing allocates nothing
  SetRawTerminal(true);
  Live = live;
  CurAttr = 7;
  RegionTop = 1;
  RegionBottom = 25;
  CodeLead = '|';
  if (const char* dump = std::getenv("VESK_MIRROR_FILE")) mirror_file_ = dump;
  is_terminal_ = isatty(fd_) == 1;
  winsize size{};
  if (is_terminal_ && ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    SetWindow(size.ws_row, size.ws_col);
  else
    SetWindow(25, 80);
  // A reader's terminal comes back as it was: the page lives on the alternate
  // screen. The cursor is hidden and the renditions set in full to light grey
  // on black, whatever the terminal's own colours are.
  alternate_ = is_terminal_ && g_alternate_wanted;
  std::string start;
  if (alternate_) start += "\x1b[?1049h";
  start += "\x1b[?25l";
  start += EscapeBetween(7, 7, utf8_, true);
  SendNow(start);
  term_attr_ = 7;
  term_attr_known_ = true;
  g_page_fd = fd_;
  g_alternate_on = alternate_ ? 1 : 0;
  EraseDisplay();
}

TOutputLinux::~TOutputLinux() {
  Deliver();
  LeavePage();
  SetRawTerminal(false);
}

ShortStr TOutputLinux::AttributeEscape(std::uint8_t attr) const {
  return ShortStr(EscapeBetween(CurAttr, attr, utf8_, false));
}

void TOutputLinux::SelectAttribute(std::uint8_t attr) {
  if (attr == CurAttr) return;
  // Lean output names an attribute only with a cell that shows it.
  if (!lean_ || !page_) {
    Enqueue(AttributeEscape(attr));
    term_attr_ = attr;
  }
  CurAttr = attr;
}

void TOutputLinux::QueueAttr(std::uint8_t attr) {
  if (term_attr_known_ && term_attr_ == attr) return;
  Enqueue(EscapeBetween(term_attr_, attr, utf8_, !term_attr_known_));
  term_attr_ = attr;
  term_attr_known_ = true;
}

void TOutputLinux::SetLeanOutput(bool on) {
  Deliver();
  lean_ = on;
  // A whole screen fits, so that a drawing without pauses goes out in one write.
  capacity_ = on ? 65536 : 1024;
  pending_.reserve(capacity_);
  if (!on) QueueAttr(CurAttr);
}

void TOutputLinux::Enqueue(std::string_view bytes) {
  if (capacity_ > 1024) {
    // Lean output never splits what one call queues.
    if (pending_.size() + bytes.size() > capacity_) Deliver();
    pending_.append(bytes);
    return;
  }
  for (char byte : bytes) {
    pending_.push_back(byte);
    if (pending_.size() == capacity_) Deliver();
  }
}

void TOutputLinux::WriteOut(const char* bytes, std::size_t count, bool translate) {
  std::string translated;
  if (utf8_ && translate) {
    translated.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
      auto byte = static_cast<std::uint8_t>(bytes[i]);
      if (byte < 128)
        translated.push_back(static_cast<char>(byte));
      else
        AppendUtf8(translated, Cp437ToUnicode(byte));
    }
    bytes = translated.data();
    count = translated.size();
  }
  g_writer(fd_, reinterpret_cast<const unsigned char*>(bytes), count);
  ++write_calls_;
}

void TOutputLinux::Flush() {
  // In lean output a flush point is no moment to write: the next wait is.
  if (lean_ && page_) return;
  Deliver();
}

void TOutputLinux::Deliver() {
  // After a change of window size the queued bytes aim at the old place; the
  // mirror already holds their cells, and the repaint that follows draws them.
  // What they set besides cells, the repaint or the way out sets again.
  if (page_ && g_window_resized && is_terminal_) {
    pending_.clear();
    return;
  }
  if (lean_ && page_ && cursor_visible_ && Visible(CurCol, CurRow)) QueueCursorTo(CurCol, CurRow);
  if (pending_.empty()) return;
  if (Live) WriteOut(pending_.data(), pending_.size(), true);
  pending_.clear();
}

void TOutputLinux::SendNow(std::string_view bytes) {
  Deliver();  // what was queued before goes first
  if (bytes.empty()) return;
  WriteOut(bytes.data(), bytes.size(), false);
  // These bytes may move the cursor (the probe places it and writes a glyph):
  // the next move is made from a known place, never relative to a stale one.
  term_known_ = false;
}

void TOutputLinux::SetWindow(int rows, int cols) {
  win_rows_ = rows;
  win_cols_ = cols;
  top_ = rows > 25 ? (rows - 25) / 2 : 0;
  left_ = cols > 80 ? (cols - 80) / 2 : 0;
  vis_rows_ = rows < 25 ? rows : 25;
  vis_cols_ = cols < 80 ? cols : 80;
  term_known_ = false;
  ForgetShown();
}

void TOutputLinux::ForgetShown() {
  for (auto& row : shown_)
    for (auto& cell : row) cell.known = false;
}

namespace {
// A relative move of `count` cells: "\e[" count final, the count left out for 1.
std::string RelativeMove(int count, char final) {
  std::string move = "\x1b[";
  if (count != 1) move += std::to_string(count);
  move.push_back(final);
  return move;
}
}  // namespace

std::size_t TOutputLinux::GlyphBytes(char ch) const {
  auto byte = static_cast<std::uint8_t>(ch);
  if (!utf8_ || byte < 128) return 1;
  const std::uint32_t code = Cp437ToUnicode(byte);
  return code < 0x800 ? 2 : 3;
}

bool TOutputLinux::ShowsInCurrentRenditions(const ShownCell& cell) const {
  if (!cell.known || !term_attr_known_) return false;
  if (cell.attr == term_attr_) return true;
  return BlankLooksAlike(cell.ch, cell.attr, term_attr_);
}

bool TOutputLinux::BlankLooksAlike(char ch, std::uint8_t a, std::uint8_t b) const {
  // A blank shows nothing of its foreground, only its background (the blink
  // bit included, which some terminals show as a bright background); with the
  // cursor shown, its colour may come from the cell, so then nothing is alike.
  return ch == ' ' && !cursor_visible_ && (a >> 4) == (b >> 4);
}

void TOutputLinux::QueueCursorTo(int x, int y) {
  if (term_known_ && term_col_ == x && term_row_ == y) return;
  std::string move = CursorTo(y + top_, x + left_);
  if (lean_ && term_known_) {
    // Shorter ways from where the cursor is. The vertical part: line feeds on a
    // local terminal (never on the window's last row, where one would scroll),
    // or a relative move up or down. The horizontal part: a carriage return or
    // backspaces on a local terminal, a relative move, or, on the same row, the
    // cells in between sent again as the terminal already shows them.
    const bool local = is_terminal_;
    std::string vertical;
    if (y > term_row_) {
      const int lines = y - term_row_;
      vertical = RelativeMove(lines, 'B');
      if (local && lines <= 3 && y + top_ <= win_rows_) vertical.assign(static_cast<std::size_t>(lines), '\n');
    } else if (y < term_row_) {
      vertical = RelativeMove(term_row_ - y, 'A');
    }
    std::string horizontal;
    if (x > term_col_) {
      horizontal = RelativeMove(x - term_col_, 'C');
      if (y == term_row_ && x - term_col_ <= 4) {
        // The cells passed over, when each shows in the current renditions.
        std::string again;
        std::size_t wire = 0;
        for (int col = term_col_; col < x; ++col) {
          const ShownCell& cell = shown_[y - 1][col - 1];
          if (!ShowsInCurrentRenditions(cell)) {
            again.clear();
            break;
          }
          again.push_back(cell.ch);
          wire += GlyphBytes(cell.ch);
        }
        if (!again.empty() && wire < horizontal.size()) {
          horizontal = again;
          for (int col = term_col_; col < x; ++col) shown_[y - 1][col - 1].attr = term_attr_;
        }
      }
    } else if (x < term_col_) {
      horizontal = RelativeMove(term_col_ - x, 'D');
      if (local && left_ == 0 && x == 1)
        horizontal = "\r";
      else if (local && term_col_ - x <= 3)
        horizontal.assign(static_cast<std::size_t>(term_col_ - x), '\b');
    }
    // A carriage return goes before the line feeds, so that a line end reads as
    // one; sent again cells only ever go on their own row.
    std::string shorter = horizontal == "\r" ? horizontal + vertical : vertical + horizontal;
    if (shorter.size() < move.size()) move = shorter;
  }
  Enqueue(move);
  term_known_ = true;
  term_col_ = x;
  term_row_ = y;
}

void TOutputLinux::QueueCell(int x, int y, char ch, std::uint8_t attr) {
  if (!Visible(x, y)) return;
  char shown = Shown(ch);
  ShownCell& now = shown_[y - 1][x - 1];
  // A cell the terminal already shows with this glyph and attribute, or a blank
  // on the background it already shows, costs nothing.
  if (lean_ && now.known && now.ch == shown && (now.attr == attr || BlankLooksAlike(shown, now.attr, attr))) return;
  QueueCursorTo(x, y);
  // A blank needs only its background: when that is the terminal's, the
  // renditions stay as they are.
  if (!lean_ || !term_attr_known_ || !BlankLooksAlike(shown, term_attr_, attr)) QueueAttr(attr);
  Enqueue(std::string_view(&shown, 1));
  now = ShownCell{term_attr_, shown, true};
  // On the window's last column the terminal waits to wrap: the next cell gets
  // its own position.
  if (x + left_ >= win_cols_) {
    term_known_ = false;
  } else {
    ++term_col_;
  }
}

void TOutputLinux::PlaceCursor(int x, int y) {
  if (y < 1) y = 1;
  if (y > 25) y = 25;
  if (x < 1) x = 1;
  if (x > 80) x = 80;
  if (!page_) {
    Enqueue(CursorTo(y, x));
  } else if (lean_) {
    // The cursor is hidden: it goes where the next changed cell is, or, when
    // shown, here at the next wait.
  } else if (Visible(x, y)) {
    term_known_ = false;  // every placement is sent
    QueueCursorTo(x, y);
  } else {
    term_known_ = false;
  }
  Flush();
  CurCol = static_cast<std::uint8_t>(x);
  CurRow = static_cast<std::uint8_t>(y);
}

void TOutputLinux::EraseDisplay() {
  Flush();
  BlankScreen(Cells, CurAttr);
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) shown_[y - 1][x - 1] = ShownCell{CurAttr, ' ', true};
  if (!page_ || (CurAttr & 0x70) == 0 || (top_ == 0 && left_ == 0)) {
    if (page_) QueueAttr(CurAttr);
    Enqueue("\x1b[2J");
  } else {
    // The surround stays black: the whole window is cleared in black and the
    // page's rows are erased in the attribute's background.
    QueueAttr(0);
    Enqueue("\x1b[2J");
    QueueAttr(CurAttr);
    for (int row = 1; row <= vis_rows_; ++row) {
      QueueCursorTo(1, row);
      Enqueue("\x1b[" + std::to_string(vis_cols_) + "X");
    }
  }
  PlaceCursor(1, RegionTop);
}

void TOutputLinux::EraseLineTail() {
  if (!page_) {
    Enqueue("\x1b[K");
    return;
  }
  // The mirror follows the erase, so that it keeps holding what the terminal shows.
  for (int col = CurCol; col <= 80; ++col) {
    Cells.Rows[CurRow - 1].Cells[col - 1] = TCharInfo{CurAttr, ' '};
    shown_[CurRow - 1][col - 1] = ShownCell{CurAttr, ' ', true};
  }
  if (!Visible(CurCol, CurRow)) return;
  QueueCursorTo(CurCol, CurRow);
  QueueAttr(CurAttr);
  if (left_ + 80 >= win_cols_)
    Enqueue("\x1b[K");
  else
    Enqueue("\x1b[" + std::to_string(80 - CurCol + 1) + "X");
}

void TOutputLinux::PutCharacter(char ch) {
  if (!page_) Enqueue(std::string_view(&ch, 1));
  switch (ch) {
    case '\b':
      if (CurCol > 1) --CurCol;
      break;
    case '\n':
      if (CurRow < RegionBottom) ++CurRow;
      Flush();
      break;
    case '\r': CurCol = 1; break;
    default:
      Cells.Rows[CurRow - 1].Cells[CurCol - 1] = TCharInfo{CurAttr, ch};
      if (page_) QueueCell(CurCol, CurRow, ch, CurAttr);
      if (CurCol < 80) {
        ++CurCol;
      } else {
        CurCol = 1;
        if (CurRow < RegionBottom) ++CurRow;
        Flush();
      }
      break;
  }
}

void TOutputLinux::PutText(std::string_view text) {
  for (char ch : text) PutCharacter(ch);
  Flush();
}

void TOutputLinux::PutTextLine(const ShortStr& text) {
  ShortStr line = text + "\r\n";
  for (char ch : line) PutCharacter(ch);
}

void TOutputLinux::PutTextAt(int x, int y, std::uint8_t attr, const ShortStr& text) {
  std::uint8_t saved_attr = CurAttr;
  std::uint8_t saved_col = CurCol;
  std::uint8_t saved_row = CurRow;
  PlaceCursor(x, y);
  SelectAttribute(attr);
  PutText(text);
  SelectAttribute(saved_attr);
  PlaceCursor(saved_col, saved_row);
}

void TOutputLinux::SnapshotScreen(TConsoleImageRec& image) const {
  std::memset(&image, 0, sizeof image);
  for (int row = 0; row < 25; ++row) image.Cells.Rows[row] = Cells.Rows[row];
  image.SnapCol = CurCol;
  image.SnapRow = CurRow;
  image.SnapAttr = CurAttr;
  image.RectLeft = 1;
  image.RectRight = 79;
  image.RectTop = 1;
  image.RectBottom = 25;
}

void TOutputLinux::RestoreSnapshot(const TConsoleImageRec& image) {
  BeginInstant();
  int rows = static_cast<std::uint8_t>(image.RectBottom - image.RectTop + 1);
  int cols = static_cast<std::uint8_t>(image.RectRight - image.RectLeft + 1);
  if (rows > 50) rows = 50;
  if (cols > 80) cols = 80;
  for (int r = 1; r <= rows; ++r) {
    int screen_row = image.RectTop + r - 1;
    PlaceCursor(image.RectLeft, screen_row);
    for (int c = 1; c <= cols; ++c) {
      const TCharInfo& cell = image.Cells.Rows[r - 1].Cells[c - 1];
      int screen_col = image.RectLeft + c - 1;
      bool on_page = screen_col >= 1 && screen_col <= 80 && screen_row >= 1 && screen_row <= 25;
      if (on_page) Cells.Rows[screen_row - 1].Cells[screen_col - 1] = cell;
      if (!lean_) SelectAttribute(cell.Attr);
      if (!page_)
        Enqueue(std::string_view(&cell.Ch, 1));
      else if (on_page)
        QueueCell(screen_col, screen_row, cell.Ch, cell.Attr);  // in lean output, only the cells that differ
    }
  }
  SelectAttribute(image.SnapAttr);
  PlaceCursor(image.SnapCol, image.SnapRow);
  EndInstant();
}

void TOutputLinux::SetRawTerminal(bool on) {
  if (on) {
    raw_fd_ = fd_;
    have_saved_settings_ = EnterRawMode(raw_fd_, SavedSettings);
    // Output to a file or pipe with the keys still coming from a terminal: that
    // terminal must be raw all the same, or keys would wait for Enter and echo.
    if (!have_saved_settings_ && fd_ == 1 && InputDescriptor() != fd_) {
      raw_fd_ = InputDescriptor();
      have_saved_settings_ = EnterRawMode(raw_fd_, SavedSettings);
    }
  } else if (have_saved_settings_) {
    LeaveRawMode(raw_fd_, SavedSettings);
  }
}

void TOutputLinux::ResetRendition() {
  Flush();
  std::string bytes;
  if (!utf8_) bytes += "\x1b(U";  // G0 straight to the font: the Linux console and BBS clients show the PC glyphs
  bytes += EscapeBetween(CurAttr, CurAttr, utf8_, true);
  Enqueue(bytes);
  term_attr_ = CurAttr;
  term_attr_known_ = true;
  Flush();
}

void TOutputLinux::SwitchToUtf8() {
  if (utf8_) return;
  Deliver();
  SendNow("\x1b(B");
  utf8_ = true;
  Repaint();
}

bool TOutputLinux::ServiceResize() {
  if (!g_window_resized) return false;
  g_window_resized = 0;
  if (!page_ || !is_terminal_) return false;
  pending_.clear();  // aimed at the old place; the repaint draws it from the mirror
  // A window that gives no size keeps the page where it was; the repaint is
  // owed all the same, for the bytes dropped since the signal.
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) SetWindow(size.ws_row, size.ws_col);
  Repaint();
  return true;
}

void TOutputLinux::Repaint() {
  if (!page_) return;
  pending_.clear();  // the mirror holds all of it
  std::string out;
  if (sync_supported_) out += "\x1b[?2026h";
  // The character set is no cell of the mirror: raw output names it again, in
  // case a resize dropped the bytes that chose it.
  if (!utf8_) out += "\x1b(U";
  out += EscapeBetween(0, 0, utf8_, true);
  out += "\x1b[2J";
  std::uint8_t attr = 0;
  for (int y = 1; y <= vis_rows_; ++y) {
    out += CursorTo(y + top_, 1 + left_);
    for (int x = 1; x <= vis_cols_; ++x) {
      const TCharInfo& cell = Cells.Rows[y - 1].Cells[x - 1];
      out += EscapeBetween(attr, cell.Attr, utf8_, false);
      attr = cell.Attr;
      out.push_back(Shown(cell.Ch));
      shown_[y - 1][x - 1] = ShownCell{cell.Attr, Shown(cell.Ch), true};
    }
  }
  out += EscapeBetween(attr, CurAttr, utf8_, false);
  term_attr_ = CurAttr;
  term_attr_known_ = true;
  term_known_ = false;
  if (Visible(CurCol, CurRow)) {
    out += CursorTo(CurRow + top_, CurCol + left_);
    term_known_ = true;
    term_col_ = CurCol;
    term_row_ = CurRow;
  }
  out += cursor_visible_ ? "\x1b[?25h" : "\x1b[?25l";
  if (sync_supported_ && instant_depth_ == 0) out += "\x1b[?2026l";
  DumpMirror();
  if (Live) WriteOut(out.data(), out.size(), true);
}

void TOutputLinux::ScrollRows(int top, int bottom, int lines) {
  if (!lean_ || !utf8_ || !is_terminal_ || !page_ || (lines != 1 && lines != -1)) return;
  if (bottom > vis_rows_) bottom = vis_rows_;
  if (top < 1 || bottom <= top) return;
  // The region is set, scrolled and taken back at once: the page never keeps it.
  Enqueue("\x1b[" + std::to_string(top + top_) + ";" + std::to_string(bottom + top_) + "r");
  Enqueue(lines > 0 ? "\x1b[S" : "\x1b[T");
  Enqueue("\x1b[r");
  term_known_ = false;  // setting a region homes the cursor
  if (lines > 0) {
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < 80; ++x) shown_[y - 1][x] = shown_[y][x];
    for (int x = 0; x < 80; ++x) shown_[bottom - 1][x].known = false;
  } else {
    for (int y = bottom; y > top; --y)
      for (int x = 0; x < 80; ++x) shown_[y - 1][x] = shown_[y - 2][x];
    for (int x = 0; x < 80; ++x) shown_[top - 1][x].known = false;
  }
}

void TOutputLinux::DumpMirror() {
  if (mirror_file_.empty()) return;
  // A stray VESK_MIRROR_FILE must cost no one a file: the copy only goes where
  // nothing is, or over the copy this run left there; anything else ends it.
  struct stat there {};
  if (lstat(mirror_file_.c_str(), &there) == 0 &&
      (!S_ISREG(there.st_mode) || there.st_dev != mirror_dev_ || there.st_ino != mirror_ino_)) {
    mirror_file_.clear();
    return;
  }
  std::string bytes = std::to_string(win_rows_) + " " + std::to_string(win_cols_) + " " + std::to_string(top_ + 1) +
                      " " + std::to_string(left_ + 1) + "\n";
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) {
      bytes.push_back(static_cast<char>(Cells.Rows[y].Cells[x].Attr));
      bytes.push_back(Cells.Rows[y].Cells[x].Ch);
    }
  // Made afresh, never through a link: a file already under this name is not ours.
  std::string part = mirror_file_ + ".part";
  int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  struct stat made {};
  const bool known = fstat(fd, &made) == 0;
  const bool whole =
      known && WriteDescriptor(fd, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == bytes.size();
  close(fd);
  if (whole && rename(part.c_str(), mirror_file_.c_str()) == 0) {
    mirror_dev_ = made.st_dev;
    mirror_ino_ = made.st_ino;
    return;
  }
  if (known) RemoveIfStillMade(part, made);
}

void TOutputLinux::SetCursorVisible(bool visible) {
  if (visible == cursor_visible_) return;
  cursor_visible_ = visible;
  if (page_) Enqueue(visible ? "\x1b[?25h" : "\x1b[?25l");
}

void TOutputLinux::BeginInstant() {
  if (instant_depth_++ == 0 && sync_supported_ && page_) {
    Enqueue("\x1b[?2026h");
    g_sync_on = 1;
  }
}

void TOutputLinux::EndInstant() {
  if (instant_depth_ == 0) return;
  if (--instant_depth_ == 0 && sync_supported_ && page_) {
    Enqueue("\x1b[?2026l");
    Flush();
  }
}

void TOutputLinux::LeavePage() {
  if (!page_) return;
  Deliver();
  std::string bytes;
  // Also with no update open: the end of the last one may have been queued
  // while a resize was pending, and dropped with the rest.
  if (sync_supported_) bytes += "\x1b[?2026l";
  bytes += "\x1b[r\x1b[?25h";
  if (alternate_) bytes += "\x1b[?1049l";
  bytes += kLeaveTail;
  SendNow(bytes);
  page_ = false;
  alternate_ = false;
  instant_depth_ = 0;
  g_page_fd = -1;
  g_alternate_on = 0;
  g_sync_on = 0;
  CurAttr = 7;
  term_attr_known_ = false;
}
