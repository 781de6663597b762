// Asks the terminal what it does with bytes: it is sent U+00E9 in UTF-8 (C3 A9,
// two bytes that are each printable in Latin-1 and in code page 437) and a
// cursor position request. A terminal that decodes UTF-8 moves the cursor one
// column for them; a Latin-1 or PC-font terminal moves it two. Together with it
// the terminal is asked whether it supports synchronized output (mode 2026).
// The answers are read through the keyboard, which keeps the keys typed
// around them.
#pragma once

#include "console/input_device.h"
#include "console/output_device.h"

struct ProbeAnswer {
  bool answered = false;  // the cursor report came within the wait
  bool utf8 = false;      // it showed a move of exactly one column
  bool sync = false;      // the terminal reported mode 2026 as known
};

// Waits up to `timeout_ms` for the cursor report. The probe leaves the screen
// as it was and puts the terminal's cursor back where the output device has it.
ProbeAnswer ProbeTerminal(TOutput& out, TInput& keyboard, int timeout_ms);

// True only when the answer shows a move of exactly one column within `timeout_ms`.
bool TerminalDecodesUtf8(TOutput& out, TInput& keyboard, int timeout_ms);

// After a probe that got no cursor report in time: the first one that still
// comes counts, and when it shows UTF-8 the device turns translation on and
// repaints. A mode report that comes late turns synchronized output on.
// `mode_answer_outstanding`: the answer to the mode question is still owed.
void ListenForLateAnswers(TOutput* out, bool cursor_report_missing, bool mode_answer_outstanding);

// Before the terminal gets its settings back: reads the answer to a question
// still outstanding, for at most `timeout_ms`, so that it is not echoed.
void AwaitLateAnswers(TInput& keyboard, int timeout_ms);
