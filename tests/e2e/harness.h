// An 80x25 terminal for end-to-end tests: the real vesk runs on a
// pseudo-terminal, everything it writes goes into libvterm, the terminal's
// answers (cursor reports) go back to it, and a test types keys, waits for
// what the screen shows and reads any cell's glyph and colours.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

// How the terminal answers a cursor position request: at once as libvterm
// does, with a fixed report, not at all, or as libvterm does but only after
// `report_delay_ms` (a far host over ssh).
enum class Reports { Real, Fixed, None, Late };

struct Options {
  std::vector<std::string> args;           // after the program name
  std::string program_dir;                 // a folder the test owns; vesk is copied there
  std::string cwd;                         // empty: program_dir
  std::map<std::string, std::string> env;  // added to a small clean environment
  int rows = 25;
  int cols = 80;
  bool utf8 = true;  // the terminal decodes UTF-8
  Reports reports = Reports::Real;
  std::string fixed_report = "\x1b[1;4R";  // for Reports::Fixed
  bool copy_executable = true;             // false: run the program_dir/vesk already there
  std::string program;                     // another program to run on the terminal (a telnet client)
  int report_delay_ms = 400;               // for Reports::Late
  bool sync_output = false;                // the terminal says it supports mode 2026
  bool mirror = false;                     // the run leaves a copy of its mirror at each repaint
};

// The run's own page as it held it at its last repaint: the window it painted
// for, where the page's top-left cell went, and the 80x25 cells.
struct Mirror {
  bool valid = false;
  int rows = 0, cols = 0, top = 0, left = 0;
  std::uint8_t attr[25][80] = {};
  std::uint8_t ch[25][80] = {};
};

// The built magazine.
std::string VeskExecutable();
// A new private folder under the system's temporary folder, removed by RemoveTree.
std::string MakeTempDir(const std::string& tag);
void RemoveTree(const std::string& path);
// A whole file's bytes (empty when it cannot be read), and a file written whole.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Names of the entries of a folder, sorted.
std::vector<std::string> ListDir(const std::string& path);

// Milliseconds on the monotonic clock.
long NowMs();
// Calls `pump` (which reads what came, for a short while) until `condition`
// holds or `timeout_ms` passes; answers whether it held.
bool PumpUntilTrue(const std::function<bool()>& condition, const std::function<void()>& pump, int timeout_ms);
// Calls `pump` until `received` has not grown for `quiet_ms`, or `timeout_ms`
// passes; answers whether it went quiet.
bool PumpUntilQuiet(const std::string& received, const std::function<void()>& pump, int quiet_ms, int timeout_ms);

class Terminal {
 public:
  explicit Terminal(const Options& options);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Type(const std::string& bytes);
  // Reads what the program wrote for up to `ms` milliseconds.
  void Pump(int ms);
  // Pumps until `condition` holds or `timeout_ms` passes; answers whether it held.
  bool WaitFor(const std::function<bool()>& condition, int timeout_ms = 10000);
  bool WaitForText(const std::string& text, int timeout_ms = 10000);
  // Pumps until the program has written nothing for `quiet_ms` (a screen is
  // fully drawn and the program waits for a key without animating).
  bool WaitQuiet(int quiet_ms = 400, int timeout_ms = 15000);
  bool ScreenHas(const std::string& text) const;
  // Finds ASCII `text` on the screen, comparing letters without case; answers
  // its first cell.
  bool Find(const std::string& text, int& col, int& row) const;
  bool WaitForFind(const std::string& text, int timeout_ms = 10000);

  // Rows and columns count from 1. Text is UTF-8; Cp437 maps the glyph back to
  // its code page 437 byte (-1 when it has none).
  std::string RowText(int row) const;
  std::string ScreenText() const;
  std::uint32_t Glyph(int col, int row) const;
  int Cp437(int col, int row) const;
  // The cell's colours as a PC text attribute (bold is the bright foreground bit,
  // blink the bright background bit).
  int Attr(int col, int row) const;
  int CursorCol() const;
  int CursorRow() const;

  // Everything the program wrote, as bytes.
  const std::string& Output() const { return output_; }
  pid_t Pid() const { return pid_; }
  // Waits for the program to end; answers its exit status, or -1 on a time-out,
  // or 128 + the signal that killed it.
  int WaitExit(int timeout_ms = 10000);
  bool Exited() const { return exited_; }
  void Signal(int signal_number);
  // Closes the terminal as a hang-up does: the program's session gets SIGHUP
  // and its reads see the end of input.
  void Hangup();
  // The terminal settings as they are now, and as they were before the start.
  termios SettingsNow() const;
  const termios& SettingsAtStart() const { return start_settings_; }
  bool SettingsRestored() const;
  // Changes the window's size, as a reader's drag does: the emulator takes the
  // new size and the program gets SIGWINCH.
  void Resize(int rows, int cols);
  int Rows() const { return options_.rows; }
  int Cols() const { return options_.cols; }
  // Pumps until `marker` has been fed, and feeds nothing past it (the rest is
  // held for the next pump); answers whether it came.
  bool PumpUntil(const std::string& marker, int timeout_ms = 10000);
  // How many times the emulator's content scrolled or wrapped past the last
  // row (a line moved up), since the start.
  int Scrolls() const { return scrolls_; }
  bool CursorVisible() const { return cursor_visible_; }
  bool OnAlternateScreen() const { return alternate_screen_; }
  // The mirror the run wrote at its last repaint (Options::mirror).
  Mirror ReadMirror() const;
  // Whether the emulator's cell shows the page cell as the mirror holds it.
  bool ShowsCell(int col, int row, std::uint8_t ch, std::uint8_t attr) const;

 private:
  static void OnOutput(const char* bytes, std::size_t len, void* user);
  void Feed(const char* bytes, std::size_t len);
  void SendLateReports();

  Options options_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  std::string scan_;  // tail of the output, to spot cursor requests across reads
  termios start_settings_{};
  termios end_settings_{};
  bool have_end_settings_ = false;
  std::string held_;  // read from the program, not yet fed (PumpUntil)
  std::string late_reports_;
  long late_due_ms_ = 0;
  int scrolls_ = 0;
  bool cursor_visible_ = true;
  bool alternate_screen_ = false;
  std::string mirror_path_;
};

}  // namespace e2e
