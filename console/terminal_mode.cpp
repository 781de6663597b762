// Raw mode and the saved terminal settings.
#include "console/terminal_mode.h"

#include <signal.h>

namespace {
// Written once, before any signal handler may read it.
termios g_first_saved{};
int g_first_fd = -1;
volatile sig_atomic_t g_have_first = 0;
}  // namespace

bool EnterRawMode(int fd, termios& saved) {
  if (tcgetattr(fd, &saved) != 0) return false;
  if (!g_have_first) {
    g_first_saved = saved;
    g_first_fd = fd;
    g_have_first = 1;
  }
  termios raw = saved;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
  return true;
}

void LeaveRawMode(int fd, const termios& saved) { tcsetattr(fd, TCSANOW, &saved); }

void RestoreTerminalNow() {
  if (g_have_first) tcsetattr(g_first_fd, TCSANOW, &g_first_saved);
}
