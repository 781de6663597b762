// TOutput: buffered, mirrored screen output with the shortest attribute changes.
#include "console/output_device.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "console/cp437.h"
#include "console/input_device.h"
#include "console/terminal_mode.h"
#include "util/string_utils.h"

namespace {
// SGR colour digit of each PC base colour: PC numbers blue 1 and red 4 the
// other way round from ANSI.
const char kColourDigit[] = "04261537";

OutputWriter g_writer = WriteDescriptor;

void BlankScreen(TConsoleScreenRec& screen, std::uint8_t attr) {
  for (auto& row : screen.Rows)
    for (auto& cell : row.Cells) cell = TCharInfo{attr, ' '};
}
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

TOutputLinux::TOutputLinux(bool live, int fd) : fd_(fd) {
  SetRawTerminal(true);
  Live = live;
  PendingLen = 0;
  CurAttr = 7;
  RegionTop = 1;
  RegionBottom = 25;
  CodeLead = '|';
  // G0 mapped straight to the font, so that the Linux console shows the CP437
  // glyphs; then all renditions off.
  SendNow("\x1b(U\x1b[0m");
  EraseDisplay();
}

TOutputLinux::~TOutputLinux() {
  Flush();
  SetRawTerminal(false);
}

ShortStr TOutputLinux::AttributeEscape(std::uint8_t attr) const {
  if (attr == CurAttr) return ShortStr();
  int fg = attr & 15;
  int bg = attr >> 4;
  int old_fg = CurAttr & 15;
  int old_bg = CurAttr >> 4;
  ShortStr params;
  auto add = [&params](std::string_view part) {
    if (!params.empty()) params += ';';
    params += part;
  };
  // A full reset whenever the old foreground is not plain light grey, the new
  // one is light grey, or the blink background must be switched off.
  if (old_fg != 7 || fg == 7 || (old_bg > 7 && bg < 8)) {
    add("0");
    old_fg = 7;
    old_bg = 0;
  }
  if (fg > 7 && old_fg < 8) {
    add("1");
    old_fg |= 8;
  }
  if ((bg & 8) != (old_bg & 8)) {
    add("5");
    old_bg |= 8;
  }
  if (fg != old_fg) {
    char digits[2] = {'3', kColourDigit[fg & 7]};
    add(std::string_view(digits, 2));
  }
  if (bg != old_bg) {
    char digits[2] = {'4', kColourDigit[bg & 7]};
    add(std::string_view(digits, 2));
  }
  return "\x1b[" + params + "m";
}

void TOutputLinux::SelectAttribute(std::uint8_t attr) {
  if (attr == CurAttr) return;
  Enqueue(AttributeEscape(attr));
  CurAttr = attr;
}

void TOutputLinux::Enqueue(std::string_view bytes) {
  for (char byte : bytes) {
    Pending[PendingLen++] = byte;
    if (PendingLen == sizeof Pending) Flush();
  }
}

void TOutputLinux::WriteOut(const char* bytes, std::size_t count) {
  std::string translated;
  if (utf8_) {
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
  // One write per flush, through the byte sink; a failed write is not retried.
  g_writer(fd_, reinterpret_cast<const unsigned char*>(bytes), count);
  ++write_calls_;
}

void TOutputLinux::Flush() {
  if (PendingLen == 0) return;
  if (Live) WriteOut(Pending, PendingLen);
  PendingLen = 0;
}

void TOutputLinux::SendNow(std::string_view bytes) {
  if (!bytes.empty()) WriteOut(bytes.data(), bytes.size());
}

void TOutputLinux::PlaceCursor(int x, int y) {
  if (y < 1) y = 1;
  if (y > 25) y = 25;
  if (x < 1) x = 1;
  if (x > 80) x = 80;
  Enqueue("\x1b[" + NumToStr(y) + ";" + NumToStr(x) + "H");
  Flush();
  CurCol = static_cast<std::uint8_t>(x);
  CurRow = static_cast<std::uint8_t>(y);
}

void TOutputLinux::EraseDisplay() {
  Flush();
  Enqueue("\x1b[2J");
  BlankScreen(Cells, CurAttr);
  PlaceCursor(1, RegionTop);
}

void TOutputLinux::EraseLineTail() { Enqueue("\x1b[K"); }

void TOutputLinux::PutCharacter(char ch) {
  Enqueue(std::string_view(&ch, 1));
  switch (ch) {
    case 8:
      if (CurCol > 1) --CurCol;
      break;
    case 10:
      if (CurRow < RegionBottom) ++CurRow;
      Flush();
      break;
    case 13:
      CurCol = 1;
      break;
    default:
      Cells.Rows[CurRow - 1].Cells[CurCol - 1] = TCharInfo{CurAttr, ch};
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
      if (screen_col >= 1 && screen_col <= 80 && screen_row >= 1 && screen_row <= 25)
        Cells.Rows[screen_row - 1].Cells[screen_col - 1] = cell;
      SelectAttribute(cell.Attr);
      Enqueue(std::string_view(&cell.Ch, 1));
    }
  }
  SelectAttribute(image.SnapAttr);
  PlaceCursor(image.SnapCol, image.SnapRow);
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
