// The UTF-8 probe of the terminal.
#include "console/terminal_probe.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "util/string_utils.h"

namespace {

long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// Finds a cursor position report ESC [ row ; column R in `bytes`; on success
// answers its column and cuts the report out of `bytes`.
bool TakeCursorReport(std::string& bytes, int& column) {
  for (std::size_t start = bytes.find('\x1b'); start != std::string::npos; start = bytes.find('\x1b', start + 1)) {
    std::size_t i = start + 1;
    if (i >= bytes.size() || bytes[i] != '[') continue;
    ++i;
    std::size_t row_digits = i;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') ++i;
    if (i == row_digits || i >= bytes.size() || bytes[i] != ';') continue;
    ++i;
    std::size_t col_digits = i;
    int value = 0;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && value < 10000) value = value * 10 + (bytes[i++] - '0');
    if (i == col_digits || i >= bytes.size() || bytes[i] != 'R') continue;
    column = value;
    bytes.erase(start, i + 1 - start);
    return true;
  }
  return false;
}

}  // namespace

bool TerminalDecodesUtf8(TOutput& out, TInput& keyboard, int timeout_ms) {
  // U+2500, a box-drawing line: three bytes in UTF-8, one column when decoded.
  out.Flush();
  out.SendNow("\x1b[1;1H\xE2\x94\x80\x1b[6n");
  std::string arrived;
  int column = 0;
  bool answered = false;
  long deadline = NowMs() + timeout_ms;
  while (!answered) {
    long left = deadline - NowMs();
    if (left <= 0) break;
    pollfd ready{InputDescriptor(), POLLIN, 0};
    int got = poll(&ready, 1, static_cast<int>(left));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || !(ready.revents & POLLIN)) break;
    unsigned char chunk[256];
    errno = 0;
    std::size_t count = ReadInput(InputDescriptor(), chunk, sizeof chunk);
    if (count == 0 && errno == EAGAIN) continue;  // only telnet commands came
    if (count == 0) break;
    arrived.append(reinterpret_cast<const char*>(chunk), count);
    answered = TakeCursorReport(arrived, column);
  }
  // Blank the probe's cell again and put the cursor where the device has it.
  out.SendNow("\x1b[1;1H \x1b[" + std::string(NumToStr(out.CurRow).view()) + ";" +
              std::string(NumToStr(out.CurCol).view()) + "H");
  keyboard.PushInput(arrived);
  return answered && column == 2;
}
