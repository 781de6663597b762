// Every way out of the magazine: the exit sequence (the X hotkey and the end of
// the main menu), the hang-up of the keyboard, the termination signals and a
// fatal error. Each puts the terminal settings back and removes the scratch files.
#pragma once

#include <string_view>

#include "util/short_string.h"

// The exit sequence: colour 7 and clear, music stopped, exit banner, scratch
// files removed, devices destroyed. Runs at most once per process.
void ShutDown();
// ShutDown, then end the process with status 0.
[[noreturn]] void ShutDownAndExit();
// Ends the program after an error it cannot carry on from: terminal settings
// back, scratch files removed, then `message` as one line, exit status 1.
[[noreturn]] void FatalExit(std::string_view message);
// Installs the handlers for hang-up of the keyboard and the termination signals.
void InstallExitHandlers();
// Points standard error at /dev/null while the screen is in use, so that no
// library can write over the magazine's screens; every way out puts it back.
void SilenceStandardError();
