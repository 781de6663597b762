// The UTF-8 probe of the terminal. Its answer is taken from the keyboard like
// any other input, so keys typed while it waits stay queued, in order, for
// whatever reads keys next.
#include "console/terminal_probe.h"

#include <time.h>

#include <string>

#include "util/string_utils.h"

namespace {

long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

bool g_answered = false;
int g_answer_column = 0;

void TakeAnswer(int, int col) {
  if (g_answered) return;
  g_answered = true;
  g_answer_column = col;
}

}  // namespace

bool TerminalDecodesUtf8(TOutput& out, TInput& keyboard, int timeout_ms) {
  // U+2500, a box-drawing line: three bytes in UTF-8, one column when decoded.
  out.Flush();
  out.SendNow("\x1b[1;1H\xE2\x94\x80\x1b[6n");
  const CursorReportSink previous = CurrentCursorReportSink();
  g_answered = false;
  g_answer_column = 0;
  SetCursorReportSink(TakeAnswer);
  const long deadline = NowMs() + timeout_ms;
  while (!g_answered && !keyboard.InputClosed()) {
    const long left = deadline - NowMs();
    if (left <= 0 || !keyboard.WaitInput(static_cast<int>(left))) break;
  }
  SetCursorReportSink(previous);
  // Blank the probe's cell again and put the cursor where the device has it.
  out.SendNow("\x1b[1;1H \x1b[" + std::string(NumToStr(out.CurRow).view()) + ";" +
              std::string(NumToStr(out.CurCol).view()) + "H");
  return g_answered && g_answer_column == 2;
}
