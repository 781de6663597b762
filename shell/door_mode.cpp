// Door and telnet mode.
#include "shell/door_mode.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>

#include "console/console.h"
#include "console/input_device.h"
#include "console/telnet_link.h"
#include "shell/caller_limits.h"
#include "shell/drop_file.h"
#include "shell/session.h"
#include "util/platform.h"

namespace {

// How long the caller's client may take to answer the character-mode requests.
constexpr int kNegotiationMs = 1000;

bool IsSocket(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// The caller's window, as their client reports it: the page moves to its new
// place in it (centred, or cut at the edges) and is drawn there again.
void OnCallerWindowSize(int columns, int rows) {
  if (ConOut == nullptr || (ConOut->WindowRows() == rows && ConOut->WindowCols() == columns)) return;
  ConOut->SetWindow(rows, columns);
  ConOut->Repaint();
}

// Reads the client's answers until it has taken character mode (or a second
// has passed), so that what its terminal sends next is not held back in a line
// buffer. Keys typed meanwhile are kept for the keyboard: no more is read than
// its byte ring can take back, and the rest of a paste waits in the connection.
void AwaitNegotiation(TelnetLink& link, int fd) {
  std::string keys;
  const std::size_t room = ConIn->InputRoom();
  const long deadline = MonotonicMs() + kNegotiationMs;
  while (!link.Settled() && keys.size() < room) {
    const long left = deadline - MonotonicMs();
    if (left <= 0) break;
    pollfd ready{fd, POLLIN, 0};
    const int got = poll(&ready, 1, static_cast<int>(left));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    unsigned char chunk[256];
    errno = 0;
    const std::size_t count = ReadInput(fd, chunk, std::min(sizeof chunk, room - keys.size()));
    if (count == 0 && errno != EAGAIN) break;  // gone already: the keyboard will see it
    keys.append(reinterpret_cast<const char*>(chunk), count);
  }
  if (!keys.empty()) ConIn->PushInput(keys);
}

bool Blank(int x, int y) {
  const char ch = CellChar(x, y);
  return (ch == ' ' || ch == '\0') && (CellAttr(x, y) & 0x70) == 0;
}

}  // namespace

bool PrepareDoorSession(const CommandLine& options, DoorSession& session, std::string& error) {
  session = DoorSession{};
  if (options.door_file.empty() && !options.telnet) return true;
  session.active = true;
  session.idle_seconds = (options.idle_minutes > 0 ? options.idle_minutes : kDefaultIdleMinutes) * 60;

  bool have_connection = false;
  if (!options.door_file.empty()) {
    DropFile drop;
    std::string why;
    if (!ReadDropFile(options.door_file, drop, why)) {
      error = "vesk: " + options.door_file + ": " + why;
      return false;
    }
    session.handle = drop.handle;
    session.ascii = drop.ascii;
    session.node = drop.node;
    if (drop.seconds_left >= 0) session.time_seconds = static_cast<double>(drop.seconds_left);
    if (drop.kind == DropFileKind::Door32 && drop.comm_type == 2) {
      if (!IsSocket(drop.comm_handle)) {
        error = "vesk: " + options.door_file + ": line 2: handle " + std::to_string(drop.comm_handle) +
                " is not an open socket";
        return false;
      }
      // The board has set up the connection; this end only asks for the window size.
      session.input_fd = drop.comm_handle;
      session.output_fd = drop.comm_handle;
      session.telnet = true;
      have_connection = true;
    }
  }
  if (options.telnet && !have_connection) {
    if (!IsSocket(0) || !IsSocket(1)) {
      error = "vesk: --telnet: standard input and output are not a network connection";
      return false;
    }
    session.telnet = true;
    session.negotiate = true;
    if (options.door_file.empty() && options.time_minutes <= 0) session.time_seconds = kDefaultTelnetMinutes * 60;
  }
  if (options.time_minutes > 0) {
    // The sysop's limit, never past the time the board gave.
    const double sysop = options.time_minutes * 60;
    if (session.time_seconds < 0 || sysop < session.time_seconds) session.time_seconds = sysop;
  }
  return true;
}

void StartDoorSession(const DoorSession& session, TSession& run) {
  if (!session.active) return;
  if (session.telnet) {
    TelnetLink& link = InstallTelnetLink(session.output_fd);
    link.SetWindowSizeSink(OnCallerWindowSize);
    if (session.negotiate) {
      link.Negotiate();
      AwaitNegotiation(link, session.input_fd);
    } else {
      link.AskWindowSize();
    }
  }
  run.SavingOff = true;
  run.ReaderName = session.handle;
}

void StartCallerClock(const DoorSession& session, TSession& run) {
  if (session.active) run.Limits.Start(session.time_seconds, session.idle_seconds);
}

void GreetCaller(const DoorSession& session) {
  if (!session.active || session.handle.empty()) return;
  const ShortStr greeting = "welcome, " + session.handle + "!";
  const int width = static_cast<int>(greeting.size());
  // A blank on each side, so that the words touch no art.
  for (int y = 25; y >= 1; --y) {
    int run = 0;
    for (int x = 1; x <= 79; ++x) {
      run = Blank(x, y) ? run + 1 : 0;
      if (run == width + 2) {
        WriteAt(x - width, y, 15, greeting);
        FlushConsole();
        return;
      }
    }
  }
}
