// Asks the terminal whether it decodes UTF-8: it is sent one three-byte UTF-8
// character and a cursor position request; a terminal that decodes UTF-8 moves
// the cursor one column for it, one that takes bytes moves it three (or not at
// all). The answer is read through the keyboard, which keeps the keys typed
// around it.
#pragma once

#include "console/input_device.h"
#include "console/output_device.h"

// True only when the answer shows a move of exactly one column within
// `timeout_ms`. The probe leaves the screen as it was and puts the terminal's
// cursor back where the output device tracks it.
bool TerminalDecodesUtf8(TOutput& out, TInput& keyboard, int timeout_ms);
