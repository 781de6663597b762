// A caller of a bulletin board for end-to-end tests: the real vesk runs as a
// DOOR32 socket door (or with --telnet on its standard input and output) on
// one end of a socket pair; on the other end a telnet client made with
// libtelnet feeds a libvterm screen, answers its requests, reports its window
// size and types keys.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;
struct telnet_t;
union telnet_event_t;

namespace doors {

struct CallerOptions {
  std::string program_dir;                 // a folder the test owns; vesk is copied there
  std::vector<std::string> args;           // after the program name; "{fd}" is the door's socket
  std::map<std::string, std::string> env;  // added to a small clean environment
  bool on_stdio = false;                   // the socket is vesk's standard input and output (--telnet)
  int rows = 25;
  int cols = 80;
  bool utf8 = true;           // the screen decodes UTF-8
  bool cp437_screen = false;  // every byte is a code page 437 glyph, as on a BBS client
  int answer_delay_ms = 0;    // the screen's answers (cursor reports) reach vesk this late
};

// The descriptor number the door's socket has inside vesk.
constexpr int kDoorSocket = 5;

class TelnetCaller {
 public:
  explicit TelnetCaller(const CallerOptions& options);
  ~TelnetCaller();
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;

  // Keys as the caller's client sends them (0xFF doubled, Enter as CR NUL).
  void Type(const std::string& keys);
  void Enter();
  // Raw bytes on the wire, telnet commands included.
  void SendRaw(const std::string& bytes);
  // A window size report (IAC SB NAWS ... IAC SE), any figures.
  void SendWindowSize(int columns, int rows);
  // The caller's window changes size: the screen, and a report of it.
  void Resize(int rows, int columns);
  // The caller hangs up: the connection is closed from this end.
  void HangUp();

  void Pump(int ms);
  bool WaitFor(const std::function<bool()>& condition, int timeout_ms = 10000);
  bool WaitForText(const std::string& text, int timeout_ms = 10000);
  bool WaitQuiet(int quiet_ms = 400, int timeout_ms = 15000);
  bool ScreenHas(const std::string& text) const;
  std::string RowText(int row) const;
  std::string ScreenText() const;
  std::uint32_t Glyph(int col, int row) const;
  // Every byte that arrived as screen data, after telnet decoding.
  const std::string& Received() const { return received_; }
  // Whether the far end asked for this option (DO or WILL arrived for it).
  bool Asked(unsigned char command, unsigned char option) const;
  // What vesk wrote on standard error.
  std::string ErrorText();

  pid_t Pid() const { return pid_; }
  // The exit status, -1 on a time-out, 128 + a signal.
  int WaitExit(int timeout_ms = 10000);
  bool Exited() const { return exited_; }

 private:
  static void OnTelnet(telnet_t* telnet, telnet_event_t* event, void* self);
  static void OnScreenAnswer(const char* bytes, std::size_t len, void* self);
  void Handle(telnet_event_t& event);
  void ReadSocket(int wait_ms);

  CallerOptions options_;
  int socket_ = -1;
  int stderr_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  telnet_t* telnet_ = nullptr;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string received_;
  std::vector<std::pair<long, std::string>> delayed_;  // answers held back, with the time they go
  std::string errors_;
  std::vector<std::pair<unsigned char, unsigned char>> asked_;
};

// The lines of a DOOR32.SYS for a telnet node with the door's socket.
std::string Door32(const std::string& handle, int minutes_left, int node, bool ansi = true);

}  // namespace doors
