// The UTF-8 probe of the terminal and its late answers. The answers are taken
// from the keyboard like any other input, so keys typed while it waits stay
// queued, in order, for whatever reads keys next.
#include "console/terminal_probe.h"

#include <time.h>

#include <string>

#include "util/platform.h"

namespace {

constexpr int kSyncMode = 2026;

// Values 1 and 2 (set, reset) say the terminal knows the mode; 0 and 4 that it
// does not or cannot change it.
bool ModeKnown(int value) { return value == 1 || value == 2; }

// The probe's own wait.
bool g_answered = false;
int g_answer_column = 0;
bool g_sync = false;

void TakeAnswer(int, int col) {
  if (g_answered) return;
  g_answered = true;
  g_answer_column = col;
}

void TakeMode(int mode, int value) {
  if (mode == kSyncMode && ModeKnown(value)) g_sync = true;
}

// After the wait.
TOutput* g_late_out = nullptr;
bool g_cursor_report_missing = false;

// The answer to the mode question, while it has not come. It and a cursor report
// still owed (the keyboard keeps that) must be read before the terminal gets its
// settings back, or the terminal's echo shows them in the shell.
bool g_mode_answer_outstanding = false;

void OnLateCursorReport(int, int col) {
  // The terminal answers in order: the mode answer came before this, or never will.
  g_mode_answer_outstanding = false;
  if (!g_cursor_report_missing || !g_late_out) return;
  g_cursor_report_missing = false;
  if (col == 2) g_late_out->SwitchToUtf8();
}

void OnLateModeReport(int mode, int value) {
  g_mode_answer_outstanding = false;
  if (mode == kSyncMode && ModeKnown(value) && g_late_out) g_late_out->SetSyncSupported(true);
}

}  // namespace

ProbeAnswer ProbeTerminal(TOutput& out, TInput& keyboard, int timeout_ms) {
  out.Flush();
  // The question for synchronized output goes first, so that its answer comes
  // before the cursor report that ends the wait.
  out.SendNow("\x1b[?2026$p\x1b[1;1H\xC3\xA9\x1b[6n");
  g_answered = false;
  g_answer_column = 0;
  g_sync = false;
  ExpectCursorReport(true);
  SetCursorReportSink(TakeAnswer);
  SetModeReportSink(TakeMode);
  const long deadline = MonotonicMs() + timeout_ms;
  while (!g_answered && !keyboard.InputClosed()) {
    const long left = deadline - MonotonicMs();
    if (left <= 0 || !keyboard.WaitInput(static_cast<int>(left))) break;
  }
  SetCursorReportSink(nullptr);
  SetModeReportSink(nullptr);
  // Blank the probe's cells again (two on a terminal that took the bytes) and
  // put the cursor back where the device has it.
  out.SendNow("\x1b[1;1H  \x1b[" + std::to_string(out.PageTop() + out.CurRow - 1) + ";" +
              std::to_string(out.PageLeft() + out.CurCol - 1) + "H");
  ProbeAnswer answer;
  answer.answered = g_answered;
  answer.utf8 = g_answered && g_answer_column == 2;
  answer.sync = g_sync;
  return answer;
}

bool TerminalDecodesUtf8(TOutput& out, TInput& keyboard, int timeout_ms) {
  return ProbeTerminal(out, keyboard, timeout_ms).utf8;
}

void ListenForLateAnswers(TOutput* out, bool cursor_report_missing, bool mode_answer_outstanding) {
  g_late_out = out;
  g_cursor_report_missing = cursor_report_missing;
  g_mode_answer_outstanding = mode_answer_outstanding;
  // The probe left its question outstanding when no answer came in time.
  if (!cursor_report_missing) ExpectCursorReport(false);
  SetCursorReportSink(OnLateCursorReport);
  SetModeReportSink(OnLateModeReport);
}

void AwaitLateAnswers(TInput& keyboard, int timeout_ms) {
  const long deadline = MonotonicMs() + timeout_ms;
  while ((g_mode_answer_outstanding || CursorReportExpected()) && !keyboard.InputClosed()) {
    const long left = deadline - MonotonicMs();
    if (left <= 0 || !keyboard.WaitInput(static_cast<int>(left))) break;
  }
  g_mode_answer_outstanding = false;
  ExpectCursorReport(false);
}
