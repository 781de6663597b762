// The end-to-end terminal: a pseudo-terminal, libvterm, and the real vesk.
#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "console/cp437.h"

namespace e2e {
namespace {

// PC colour number of each ANSI colour index.
const int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  // The copy must be closed before it is run: Linux refuses to execute a file that is still open
  // for writing. A new file has no execute bit, hence the chmod.
  out.close();
  chmod(to.c_str(), 0755);
}

// ANSI and PC number the colours differently: red is 1 there and 4 here, so index 1 gives 4 and
// bright red, index 9, gives 4 | 8 = 12. Indices from 16 up and direct RGB colours have no PC
// number and take the fallback.
int PcColour(const VTermColor& colour, bool is_default, int fallback) {
  if (is_default || !VTERM_COLOR_IS_INDEXED(&colour)) return fallback;
  int index = colour.indexed.idx;
  if (index < 8) return kAnsiToPc[index];
  if (index < 16) return kAnsiToPc[index - 8] | 8;
  return fallback;
}

int OnMoveRect(VTermRect, VTermRect, void*) { return 0; }

}  // namespace

std::string VeskExecutable() { return VESK_EXECUTABLE; }

long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// The condition is tested before the deadline, so it is tried at least once even with a time-out
// of 0, and once more after the last pump.
bool PumpUntilTrue(const std::function<bool()>& condition, const std::function<void()>& pump, int timeout_ms) {
  const long deadline = NowMs() + timeout_ms;
  for (;;) {
    if (condition()) return true;
    if (NowMs() >= deadline) return false;
    pump();
  }
}

bool PumpUntilQuiet(const std::string& received, const std::function<void()>& pump, int quiet_ms, int timeout_ms) {
  const long deadline = NowMs() + timeout_ms;
  std::size_t seen = received.size();
  long quiet_since = NowMs();
  while (NowMs() < deadline) {
    pump();
    if (received.size() != seen) {
      seen = received.size();
      quiet_since = NowMs();
    } else if (NowMs() - quiet_since >= quiet_ms) {
      return true;
    }
  }
  return false;
}

std::string MakeTempDir(const std::string& tag) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vesk-e2e-" + tag + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return buffer.data();
}

void RemoveTree(const std::string& path) {
  // An empty path or the root is refused. The path goes into a shell command within single quotes,
  // so it must not hold one itself; the chmod makes folders a test locked removable again.
  if (path.empty() || path == "/") return;
  std::string command = "chmod -R u+rwx '" + path + "' 2>/dev/null; rm -rf '" + path + "'";
  int ignored = std::system(command.c_str());
  (void)ignored;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

Terminal::Terminal(const Options& options) : options_(options) {
  std::string exe = options_.program.empty() ? options_.program_dir + "/vesk" : options_.program;
  if (options_.copy_executable && options_.program.empty()) CopyFile(VeskExecutable(), exe);

  int slave = -1;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options_.rows);
  size.ws_col = static_cast<unsigned short>(options_.cols);
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  tcgetattr(slave, &start_settings_);

  std::vector<std::string> env_strings = {"PATH=/usr/bin:/bin", "HOME=/tmp", "TERM=xterm", "LANG=C.UTF-8"};
  for (const auto& [key, value] : options_.env) env_strings.push_back(key + "=" + value);
  if (options_.mirror) {
    mirror_path_ = options_.program_dir + "/mirror.bin";
    // A run writes its copy only where no file is, or over the copy it left itself.
    unlink(mirror_path_.c_str());
    unlink((mirror_path_ + ".part").c_str());
    env_strings.push_back("VESK_MIRROR_FILE=" + mirror_path_);
  }
  std::vector<std::string> arg_strings = {exe};
  arg_strings.insert(arg_strings.end(), options_.args.begin(), options_.args.end());

  pid_ = fork();
  if (pid_ == 0) {
    // With a copy of the master left open here, closing it in the parent would not hang up the
    // terminal.
    close(master_);
    // A new session has no controlling terminal, which TIOCSCTTY requires. Owning the terminal is
    // what brings the program SIGHUP on a hang-up and SIGWINCH on a resize.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    std::string cwd = options_.cwd.empty() ? options_.program_dir : options_.cwd;
    // _exit skips the exit handlers and buffered output inherited from the test process. WaitExit
    // shows 126 for a bad folder and 127 for a program that could not be started.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (auto& a : arg_strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(exe.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // While the parent holds the slave open, reads from the master do not report that the program is
  // gone.
  close(slave);
  // Without this a full terminal would block Type while the program is blocked on its own output.
  fcntl(master_, F_SETFL, O_NONBLOCK);

  vt_ = vterm_new(options_.rows, options_.cols);
  vterm_set_utf8(vt_, options_.utf8 ? 1 : 0);
  vterm_output_set_callback(vt_, &Terminal::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps the pointer, not a copy, so the table must outlive the screens. All terminals
  // share it, and the user pointer tells them apart.
  static VTermScreenCallbacks callbacks{};
  callbacks.moverect = [](VTermRect dest, VTermRect src, void* user) {
    // A move of whole rows upwards is a scroll.
    if (src.start_row > dest.start_row) ++static_cast<Terminal*>(user)->scrolls_;
    return OnMoveRect(dest, src, user);
  };
  callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Terminal*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) self->alternate_screen_ = value->boolean != 0;
    return 1;
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

Terminal::~Terminal() {
  // A program not yet waited for is killed and reaped, so it does not outlive the test; once
  // reaped, its pid may belong to another process and is left alone.
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (vt_) vterm_free(vt_);
  if (master_ >= 0) close(master_);
}

void Terminal::OnOutput(const char* bytes, std::size_t len, void* user) {
  auto* self = static_cast<Terminal*>(user);
  // The terminal's own answers (cursor reports) go back to the program.
  if (self->options_.reports == Reports::Real && self->master_ >= 0) {
    ssize_t ignored = write(self->master_, bytes, len);
    (void)ignored;
  } else if (self->options_.reports == Reports::Late) {
    // The first waiting byte sets the due time and later answers join it: with a delay of 400,
    // answers at 1000 and 1100 both fall due at 1400.
    if (self->late_reports_.empty()) self->late_due_ms_ = NowMs() + self->options_.report_delay_ms;
    self->late_reports_.append(bytes, len);
  }
}

void Terminal::SendLateReports() {
  if (late_reports_.empty() || NowMs() < late_due_ms_ || master_ < 0) return;
  std::string reports;
  reports.swap(late_reports_);
  ssize_t ignored = write(master_, reports.data(), reports.size());
  (void)ignored;
}

void Terminal::Feed(const char* bytes, std::size_t len) {
  output_.append(bytes, len);
  if (options_.sync_output) {
    // Answered before libvterm's own answer (which knows no mode 2026).
    std::string seen = scan_ + std::string(bytes, len);
    for (std::size_t at = seen.find("\x1b[?2026$p"); at != std::string::npos; at = seen.find("\x1b[?2026$p", at + 1))
      if (at + 10 > scan_.size()) Type("\x1b[?2026;2$y");
  }
  if (options_.reports == Reports::Fixed) {
    std::string seen = scan_ + std::string(bytes, len);
    // A request is answered when it ends in the new bytes. With 16 bytes in scan_, one found at 13
    // ends at 17 and was split across reads; one at 12 ends at 16 and was answered before.
    for (std::size_t at = seen.find("\x1b[6n"); at != std::string::npos; at = seen.find("\x1b[6n", at + 1))
      if (at + 4 > scan_.size()) Type(options_.fixed_report);
  }
  scan_.append(bytes, len);
  if (scan_.size() > 16) scan_.erase(0, scan_.size() - 16);
  vterm_input_write(vt_, bytes, len);
}

// Writes can be partial, so the loop goes on from done. After 5 seconds, or on another error, the
// rest is dropped without notice; after a hang-up nothing is sent.
void Terminal::Type(const std::string& bytes) {
  if (master_ < 0) return;
  std::size_t done = 0;
  long deadline = NowMs() + 5000;
  while (done < bytes.size() && NowMs() < deadline) {
    ssize_t wrote = write(master_, bytes.data() + done, bytes.size() - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EAGAIN) {
      Pump(5);  // the program is busy: keep its output flowing
    } else {
      break;
    }
  }
}

// Runs for the whole time asked even when bytes come early, so Pump(300) is also a wait; after a
// hang-up it returns at once.
void Terminal::Pump(int ms) {
  if (master_ < 0) return;
  if (!held_.empty()) {
    // held_ is emptied first because Feed can reach Pump again through Type, and the same bytes
    // would be fed twice.
    std::string held;
    held.swap(held_);
    Feed(held.data(), held.size());
  }
  long deadline = NowMs() + ms;
  for (;;) {
    SendLateReports();
    long left = deadline - NowMs();
    pollfd ready{master_, POLLIN, 0};
    int wait = left > 0 ? static_cast<int>(left) : 0;
    if (!late_reports_.empty() && wait > 5) wait = 5;
    int got = poll(&ready, 1, wait);
    if (got <= 0) {
      if (left <= 0) return;
      continue;
    }
    char chunk[8192];
    ssize_t count = read(master_, chunk, sizeof chunk);
    if (count > 0) {
      Feed(chunk, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EAGAIN) {
      // The slave side is gone (the program ended): nothing more will come.
      if (left <= 0) return;
      // poll returns at once on a closed terminal; without this short sleep the loop would spin
      // until the deadline.
      poll(nullptr, 0, static_cast<int>(std::min(left, 5L)));
    }
    if (NowMs() >= deadline) return;
  }
}

bool Terminal::WaitFor(const std::function<bool()>& condition, int timeout_ms) {
  return PumpUntilTrue(
      condition, [this] { Pump(10); }, timeout_ms);
}

bool Terminal::WaitQuiet(int quiet_ms, int timeout_ms) {
  return PumpUntilQuiet(
      output_, [this] { Pump(20); }, quiet_ms, timeout_ms);
}

bool Terminal::WaitForText(const std::string& text, int timeout_ms) {
  return WaitFor([&] { return ScreenHas(text); }, timeout_ms);
}

bool Terminal::ScreenHas(const std::string& text) const {
  for (int row = 1; row <= options_.rows; ++row)
    if (RowText(row).find(text) != std::string::npos) return true;
  return false;
}

// Compares cells, not RowText, whose bytes do not match columns once a glyph is not ASCII. A
// 7-letter text is tried up to column 74, where it ends at 80. col and row stay unchanged when
// nothing matches.
bool Terminal::Find(const std::string& text, int& col, int& row) const {
  auto lower = [](std::uint32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
  for (int y = 1; y <= options_.rows; ++y) {
    for (int x = 1; x + static_cast<int>(text.size()) - 1 <= options_.cols; ++x) {
      bool match = true;
      for (std::size_t i = 0; i < text.size() && match; ++i)
        match = lower(Glyph(x + static_cast<int>(i), y)) == lower(static_cast<unsigned char>(text[i]));
      if (match) {
        col = x;
        row = y;
        return true;
      }
    }
  }
  return false;
}

bool Terminal::WaitForFind(const std::string& text, int timeout_ms) {
  int col = 0, row = 0;
  return WaitFor([&] { return Find(text, col, row); }, timeout_ms);
}

std::uint32_t Terminal::Glyph(int col, int row) const {
  VTermScreenCell cell{};
  VTermPos pos{row - 1, col - 1};
  if (!vterm_screen_get_cell(screen_, pos, &cell)) return ' ';
  return cell.chars[0] == 0 ? ' ' : cell.chars[0];
}

int Terminal::Cp437(int col, int row) const { return UnicodeToCp437(Glyph(col, row)); }

int Terminal::Attr(int col, int row) const {
  VTermScreenCell cell{};
  VTermPos pos{row - 1, col - 1};
  vterm_screen_get_cell(screen_, pos, &cell);
  int fg = PcColour(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg), 7);
  int bg = PcColour(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg), 0);
  // Swapped before bold and blink, so these brighten the colours as shown. Bold white on ANSI blue
  // gives a foreground of 7 | 8 = 15 and a background of 1, together 0x1F.
  if (cell.attrs.reverse) std::swap(fg, bg);
  if (cell.attrs.bold) fg |= 8;
  if (cell.attrs.blink) bg |= 8;
  return (bg << 4) | fg;
}

std::string Terminal::RowText(int row) const {
  std::string text;
  for (int col = 1; col <= options_.cols; ++col) AppendUtf8(text, Glyph(col, row));
  return text;
}

std::string Terminal::ScreenText() const {
  std::string text;
  for (int row = 1; row <= options_.rows; ++row) text += RowText(row) + "\n";
  return text;
}

int Terminal::CursorCol() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int Terminal::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int Terminal::WaitExit(int timeout_ms) {
  if (exited_) return status_;
  long deadline = NowMs() + timeout_ms;
  for (;;) {
    int raw = 0;
    // WNOHANG keeps the loop pumping: a program stuck on a full terminal could not end otherwise.
    pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      exited_ = true;
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      // The last output may still be waiting in the terminal after the exit.
      Pump(30);
      if (master_ >= 0 && tcgetattr(master_, &end_settings_) == 0) have_end_settings_ = true;
      return status_;
    }
    if (NowMs() >= deadline) return -1;
    if (master_ >= 0)
      Pump(10);
    else
      poll(nullptr, 0, 10);
  }
}

void Terminal::Signal(int signal_number) {
  if (!exited_) kill(pid_, signal_number);
}

void Terminal::Hangup() {
  if (master_ >= 0) {
    close(master_);
    master_ = -1;
  }
}

termios Terminal::SettingsNow() const {
  termios now{};
  // Settings saved at the exit win. After a hang-up with none saved the result is all zeroes, so
  // SettingsRestored has to be asked while the terminal is open.
  if (have_end_settings_) return end_settings_;
  if (master_ >= 0) tcgetattr(master_, &now);
  return now;
}

bool Terminal::SettingsRestored() const {
  termios now = SettingsNow();
  return now.c_iflag == start_settings_.c_iflag && now.c_oflag == start_settings_.c_oflag &&
         now.c_lflag == start_settings_.c_lflag && now.c_cflag == start_settings_.c_cflag &&
         now.c_cc[VMIN] == start_settings_.c_cc[VMIN] && now.c_cc[VTIME] == start_settings_.c_cc[VTIME];
}

void Terminal::Resize(int rows, int cols) {
  // RowText, ScreenHas and Find loop over these sizes, so they change together with the emulator,
  // and before the program hears of it and redraws.
  options_.rows = rows;
  options_.cols = cols;
  vterm_set_size(vt_, rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
}

bool Terminal::PumpUntil(const std::string& marker, int timeout_ms) {
  // Keeps one byte less than the marker from the output already fed: a 5-byte marker after 100
  // bytes is searched from 96. A marker split between old and new bytes is found, one already fed
  // whole is not.
  std::size_t searched = output_.size() >= marker.size() ? output_.size() - marker.size() + 1 : 0;
  long deadline = NowMs() + timeout_ms;
  for (;;) {
    if (!held_.empty()) {
      std::string held;
      held.swap(held_);
      std::string seen = output_.substr(searched) + held;
      std::size_t at = seen.find(marker);
      if (at != std::string::npos) {
        // How much of held to feed: a 5-byte marker found at 2, with 4 old bytes in front, takes 2
        // + 5 - 4 = 3 new bytes.
        std::size_t take = at + marker.size() - (output_.size() - searched);
        Feed(held.data(), take);
        held_ = held.substr(take);
        return true;
      }
      Feed(held.data(), held.size());
      searched = output_.size() >= marker.size() ? output_.size() - marker.size() + 1 : 0;
    }
    if (NowMs() >= deadline || master_ < 0) return false;
    SendLateReports();
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, 5) <= 0) continue;
    char chunk[8192];
    ssize_t count = read(master_, chunk, sizeof chunk);
    if (count > 0) held_.append(chunk, static_cast<std::size_t>(count));
  }
}

Mirror Terminal::ReadMirror() const {
  Mirror mirror;
  std::string bytes = ReadFile(mirror_path_);
  std::size_t line_end = bytes.find('\n');
  // A file of another size, such as an absent or half-written one, leaves valid false. The cells
  // take 25 * 80 * 2 = 4000 bytes.
  if (line_end == std::string::npos || bytes.size() != line_end + 1 + 25 * 80 * 2) return mirror;
  std::istringstream header(bytes.substr(0, line_end));
  header >> mirror.rows >> mirror.cols >> mirror.top >> mirror.left;
  const char* cells = bytes.data() + line_end + 1;
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) {
      // Attribute first, then character: row 1, column 2, counted from zero, is at (80 + 2) * 2 =
      // 164 and 165.
      mirror.attr[y][x] = static_cast<std::uint8_t>(cells[(y * 80 + x) * 2]);
      mirror.ch[y][x] = static_cast<std::uint8_t>(cells[(y * 80 + x) * 2 + 1]);
    }
  mirror.valid = true;
  return mirror;
}

bool Terminal::ShowsCell(int col, int row, std::uint8_t ch, std::uint8_t attr) const {
  // A control byte shows as a blank; a blank's foreground cannot be seen.
  std::uint32_t glyph = (ch < 32 || ch == 127) ? ' ' : Cp437ToUnicode(ch);
  if (Glyph(col, row) != glyph) return false;
  int shown = Attr(col, row);
  // 0x1F and 0x17 both show a blank on blue, so just the background half is compared.
  if (glyph == ' ') return (shown & 0xF0) == (attr & 0xF0);
  return shown == attr;
}

}  // namespace e2e
