// TOutput: the one writer to the terminal. It keeps the terminal in raw mode
// while it exists, turns PC text attributes into the shortest SGR change, buffers
// output in 1024 bytes written with one call per flush point, tracks the cursor
// and mirrors every cell of the 80x25 screen so that cells can be read back and
// the screen saved and restored without asking the terminal.
#pragma once

#include <termios.h>

#include <cstdint>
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
  // glyph; all other bytes, and the mirror, are unchanged.
  void SetUtf8(bool on) { utf8_ = on; }
  bool Utf8() const { return utf8_; }
  int Descriptor() const { return fd_; }
  // Number of write calls made so far (for benchmarks and flush-point tests).
  unsigned long WriteCalls() const { return write_calls_; }

  std::uint8_t CurAttr = 7;
  std::uint8_t RegionTop = 1;
  std::uint8_t RegionBottom = 25;
  std::uint8_t CurCol = 1;
  std::uint8_t CurRow = 1;
  char CodeLead = '|';
  TConsoleScreenRec Cells;
  bool Live = true;

 private:
  void WriteOut(const char* bytes, std::size_t count);

  termios SavedSettings{};
  bool have_saved_settings_ = false;
  char Pending[1024];
  std::uint16_t PendingLen = 0;
  int fd_ = 1;
  int raw_fd_ = 1;  // the terminal put in raw mode: standard output's, else the keyboard's
  bool utf8_ = false;
  unsigned long write_calls_ = 0;
};

class TOutput : public TOutputLinux {
 public:
  using TOutputLinux::TOutputLinux;
};
