// The telnet caller of the door sessions.
#include "telnet_caller.h"

#include <fcntl.h>
// libtelnet.h uses size_t without including its header.
#include <libtelnet.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>
#include <cstddef>

#include <stdexcept>

#include "console/cp437.h"
#include "harness.h"

namespace doors {

namespace {

// What a telnet client of a terminal agrees to: the server echoes and
// suppresses go-ahead, binary both ways, and the window size is told.
const telnet_telopt_t kClientOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

using e2e::NowMs;

}  // namespace

std::string Door32(const std::string& handle, int minutes_left, int node, bool ansi) {
  const std::string lines[] = {
      "2",  std::to_string(kDoorSocket),  "115200",         "Mystic BBS v1.12 A48", "7", "Real Name", handle,
      "30", std::to_string(minutes_left), ansi ? "1" : "0", std::to_string(node)};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TelnetCaller::TelnetCaller(const CallerOptions& options) : options_(options) {
  const std::string exe = options_.program_dir + "/vesk";
  // An executable copy already in the folder is kept, so several callers can share one
  // program_dir.
  if (access(exe.c_str(), X_OK) != 0) e2e::WriteFile(exe, e2e::ReadFile(e2e::VeskExecutable()));
  chmod(exe.c_str(), 0755);

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) throw std::runtime_error("socketpair failed");
  int errors[2];
  if (pipe(errors) != 0) throw std::runtime_error("pipe failed");

  std::vector<std::string> env_strings = {"PATH=/usr/bin:/bin", "HOME=/tmp", "TERM=xterm", "LANG=C.UTF-8"};
  for (const auto& [key, value] : options_.env) env_strings.push_back(key + "=" + value);
  std::vector<std::string> arg_strings = {exe};
  for (std::string arg : options_.args) {
    // Only an argument that is exactly "{fd}" is replaced, here by "5"; the same text inside a
    // longer argument stays as it is.
    if (arg == "{fd}") arg = std::to_string(kDoorSocket);
    arg_strings.push_back(arg);
  }

  pid_ = fork();
  if (pid_ == 0) {
    close(pair[0]);
    close(errors[0]);
    setsid();
    // Standard error is taken over before the door's socket is placed below, because errors[1] may
    // itself have the number kDoorSocket and would be overwritten there.
    dup2(errors[1], 2);
    const int null = open("/dev/null", O_RDWR);
    if (options_.on_stdio) {
      dup2(pair[1], 0);
      dup2(pair[1], 1);
    } else {
      // A board leaves the door's standard input and output elsewhere.
      dup2(null, 0);
      dup2(null, 1);
      dup2(pair[1], kDoorSocket);
    }
    // This also closes the originals of the duplicated descriptors. The door's socket survives
    // only when the connection is not on standard input and output.
    for (int fd = 3; fd < 64; ++fd)
      if (fd != kDoorSocket || options_.on_stdio) close(fd);
    // The child leaves with _exit so that the test's own exit handlers don't run twice. WaitExit
    // tells the cases apart: 126 for a folder that can't be entered, 127 for a program that can't
    // be started.
    if (chdir(options_.program_dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (auto& a : arg_strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(exe.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // With the parent's copies of the child's ends closed, the end of the child can show up as end
  // of file on the socket and on the error pipe.
  close(pair[1]);
  close(errors[1]);
  socket_ = pair[0];
  stderr_ = errors[0];
  // Non-blocking reads let ErrorText drain the pipe while vesk is still running; writes to a full
  // socket return at once, and the senders below deal with that.
  fcntl(socket_, F_SETFL, O_NONBLOCK);
  fcntl(stderr_, F_SETFL, O_NONBLOCK);
  // A write to a connection whose far end is gone now returns an error instead of ending the whole
  // test process.
  signal(SIGPIPE, SIG_IGN);

  // Both libraries keep this pointer for their callbacks, so the object must stay at one address;
  // that is why it can't be copied.
  telnet_ = telnet_init(kClientOptions, &TelnetCaller::OnTelnet, 0, this);
  vt_ = vterm_new(options_.rows, options_.cols);
  vterm_set_utf8(vt_, options_.utf8 ? 1 : 0);
  vterm_output_set_callback(vt_, &TelnetCaller::OnScreenAnswer, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

// A process already collected by WaitExit is left alone, since its number may belong to another
// one by now. Otherwise it is killed and waited for, so no zombie remains. The screen is part of
// vt_ and goes with it.
TelnetCaller::~TelnetCaller() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (telnet_) telnet_free(telnet_);
  if (vt_) vterm_free(vt_);
  if (socket_ >= 0) close(socket_);
  if (stderr_ >= 0) close(stderr_);
}

void TelnetCaller::OnTelnet(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<TelnetCaller*>(self)->Handle(*event);
}

// libvterm calls this from inside vterm_input_write, so an answer without delay travels from
// Handle through telnet_send back into Handle as a TELNET_EV_SEND event.
void TelnetCaller::OnScreenAnswer(const char* bytes, std::size_t len, void* self) {
  auto* caller = static_cast<TelnetCaller*>(self);
  if (caller->options_.answer_delay_ms > 0) {
    caller->delayed_.emplace_back(NowMs() + caller->options_.answer_delay_ms, std::string(bytes, len));
    return;
  }
  telnet_send(caller->telnet_, bytes, len);
}

void TelnetCaller::Handle(telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA:
      // The bytes are kept before any glyph conversion, so Received shows what vesk sent even when
      // the screen is a code page 437 one.
      received_.append(event.data.buffer, event.data.size);
      if (options_.cp437_screen) {
        std::string glyphs;
        for (std::size_t i = 0; i < event.data.size; ++i) {
          const auto byte = static_cast<std::uint8_t>(event.data.buffer[i]);
          // ASCII passes unchanged, so escape sequences still reach the screen; higher bytes
          // become the UTF-8 of their glyph.
          if (byte < 128)
            glyphs.push_back(static_cast<char>(byte));
          else
            AppendUtf8(glyphs, Cp437ToUnicode(byte));
        }
        vterm_input_write(vt_, glyphs.data(), glyphs.size());
      } else {
        vterm_input_write(vt_, event.data.buffer, event.data.size);
      }
      break;
    // Everything libtelnet wants on the wire comes through here, already escaped. After HangUp it
    // is dropped.
    case TELNET_EV_SEND:
      if (socket_ >= 0) {
        std::size_t sent = 0;
        while (sent < event.data.size) {
          const ssize_t done = write(socket_, event.data.buffer + sent, event.data.size - sent);
          // When the socket's buffer is full, wait up to a second for room; if none appears, the
          // break leaves the loop and the rest of this event is not sent.
          if (done <= 0) {
            pollfd writable{socket_, POLLOUT, 0};
            if (poll(&writable, 1, 1000) <= 0) break;
            continue;
          }
          sent += static_cast<std::size_t>(done);
        }
      }
      break;
    case TELNET_EV_DO:
    case TELNET_EV_WILL:
      asked_.emplace_back(event.type == TELNET_EV_DO ? TELNET_DO : TELNET_WILL, event.neg.telopt);
      // The size goes out as soon as the far end asks for it, taken from options_, so a Resize
      // made earlier is already included.
      if (event.type == TELNET_EV_DO && event.neg.telopt == TELNET_TELOPT_NAWS)
        SendWindowSize(options_.cols, options_.rows);
      break;
    default: break;
  }
}

bool TelnetCaller::Asked(unsigned char command, unsigned char option) const {
  for (const auto& [c, o] : asked_)
    if (c == command && o == option) return true;
  return false;
}

void TelnetCaller::Type(const std::string& keys) {
  for (char ch : keys) {
    if (ch == '\r') {
      Enter();
    } else {
      telnet_send(telnet_, &ch, 1);
    }
  }
}

// The length is given because a plain C string would end at the NUL and send the CR alone.
void TelnetCaller::Enter() { SendRaw(std::string("\r\0", 2)); }

// This goes around libtelnet, so a 0xFF byte is not doubled. Sending stops at the first write that
// takes nothing.
void TelnetCaller::SendRaw(const std::string& bytes) {
  if (socket_ < 0) return;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t done = write(socket_, bytes.data() + sent, bytes.size() - sent);
    if (done <= 0) return;
    sent += static_cast<std::size_t>(done);
  }
}

// Each figure is two bytes, high byte first: 300 columns become 1 and 44. telnet_send doubles a
// 255 among them, which would otherwise read as a telnet command.
void TelnetCaller::SendWindowSize(int columns, int rows) {
  const unsigned char size[4] = {static_cast<unsigned char>(columns >> 8), static_cast<unsigned char>(columns),
                                 static_cast<unsigned char>(rows >> 8), static_cast<unsigned char>(rows)};
  telnet_begin_sb(telnet_, TELNET_TELOPT_NAWS);
  telnet_send(telnet_, reinterpret_cast<const char*>(size), 4);
  telnet_finish_sb(telnet_);
}

void TelnetCaller::Resize(int rows, int columns) {
  // RowText, ScreenText and later size reports read these fields, so they must change together
  // with the vterm.
  options_.rows = rows;
  options_.cols = columns;
  vterm_set_size(vt_, rows, columns);
  SendWindowSize(columns, rows);
}

// The -1 makes a second call harmless and keeps the destructor from closing the number again. The
// process is not stopped; WaitExit can still wait for it.
void TelnetCaller::HangUp() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
}

void TelnetCaller::ReadSocket(int wait_ms) {
  // Every answer gets the same delay, so the queue is in order of time and only its front needs
  // checking.
  while (!delayed_.empty() && delayed_.front().first <= NowMs()) {
    telnet_send(telnet_, delayed_.front().second.data(), delayed_.front().second.size());
    delayed_.erase(delayed_.begin());
  }
  if (socket_ < 0) {
    // Without a socket the wait is still slept through, so the loops that call this don't spin.
    if (wait_ms > 0) poll(nullptr, 0, wait_ms);
    return;
  }
  pollfd ready{socket_, POLLIN, 0};
  if (poll(&ready, 1, wait_ms) <= 0) return;
  char chunk[8192];
  const ssize_t got = read(socket_, chunk, sizeof chunk);
  if (got > 0) telnet_recv(telnet_, chunk, static_cast<std::size_t>(got));
}

void TelnetCaller::Pump(int ms) {
  const long end = NowMs() + ms;
  do {
    // Slices of at most 20 ms let delayed answers leave close to their time; Pump(50) waits up to
    // 20, 20 and 10. The lower bound matters because poll takes a negative time as no limit.
    ReadSocket(static_cast<int>(std::max(0L, std::min(20L, end - NowMs()))));
  } while (NowMs() < end);
}

bool TelnetCaller::WaitFor(const std::function<bool()>& condition, int timeout_ms) {
  return e2e::PumpUntilTrue(
      condition, [this] { ReadSocket(20); }, timeout_ms);
}

bool TelnetCaller::WaitForText(const std::string& text, int timeout_ms) {
  return WaitFor([&] { return ScreenHas(text); }, timeout_ms);
}

bool TelnetCaller::WaitQuiet(int quiet_ms, int timeout_ms) {
  return e2e::PumpUntilQuiet(
      received_, [this] { ReadSocket(20); }, quiet_ms, timeout_ms);
}

// Positions count from 1 here and from 0 in libvterm, so column 1 of row 1 is {0, 0}. An empty
// cell reads as a space, which keeps the columns of RowText aligned.
std::uint32_t TelnetCaller::Glyph(int col, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  return cell.chars[0] == 0 ? ' ' : cell.chars[0];
}

std::string TelnetCaller::RowText(int row) const {
  std::string text;
  for (int col = 1; col <= options_.cols; ++col) AppendUtf8(text, Glyph(col, row));
  return text;
}

std::string TelnetCaller::ScreenText() const {
  std::string text;
  for (int row = 1; row <= options_.rows; ++row) text += RowText(row) + "\n";
  return text;
}

// Rows are joined with line breaks, so a text that wraps onto the next row is not found.
bool TelnetCaller::ScreenHas(const std::string& text) const { return ScreenText().find(text) != std::string::npos; }

// Reads until the pipe has nothing more for now and adds to errors_, so each call returns
// everything since the start.
std::string TelnetCaller::ErrorText() {
  char chunk[4096];
  ssize_t got;
  while (stderr_ >= 0 && (got = read(stderr_, chunk, sizeof chunk)) > 0)
    errors_.append(chunk, static_cast<std::size_t>(got));
  return errors_;
}

int TelnetCaller::WaitExit(int timeout_ms) {
  if (exited_) return status_;
  const long end = NowMs() + timeout_ms;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exited_ = true;
      // A process ended by SIGKILL, signal 9, gives 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      Pump(50);  // whatever it wrote last
      return status_;
    }
    if (NowMs() >= end) return -1;
    // Reading goes on during the wait, because vesk could otherwise block on a full socket or wait
    // for a telnet answer and never exit.
    ReadSocket(20);
  }
}

}  // namespace doors
