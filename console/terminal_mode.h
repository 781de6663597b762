// Raw mode of the terminal, and the one copy of the settings in force before it
// that every way out of the program puts back, a signal handler included.
#pragma once

#include <termios.h>

// Reads the settings of `fd`'s terminal into `saved` and switches it to raw mode
// (no echo, no line editing, no signal keys, no output processing, 8-bit, a read
// returns as soon as one byte is there). False when `fd` is no terminal.
bool EnterRawMode(int fd, termios& saved);
void LeaveRawMode(int fd, const termios& saved);
// Puts back the settings saved by the first successful EnterRawMode, if any.
// Async-signal-safe.
void RestoreTerminalNow();
