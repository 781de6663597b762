// Every way out of the magazine: the exit sequence (the X hotkey and the end of
// the main menu), the hang-up of the keyboard, Ctrl-C, a caller's limits, the
// termination signals and a fatal error. Each runs the list of exit steps
// backwards (shell/exit_steps.h), which puts the terminal settings back and
// removes the scratch files.
#pragma once

#include <string>
#include <string_view>

struct TSession;

// The exit sequence: colour 7 and clear, then the exit steps backwards: music
// stopped, scratch files removed, standard error back, the page left and the
// exit banner written (opened by `note` when a caller's visit ends for a
// reason), devices destroyed. Runs at most once per process.
void ShutDown(std::string_view note = {});
// ShutDown, then end the process with status 0.
[[noreturn]] void ShutDownAndExit(std::string_view note = {});
// Ends the program after an error it cannot carry on from: the exit steps
// without the banner, then `message` as one line, exit status 1.
[[noreturn]] void FatalExit(std::string_view message);
// Installs the handlers for hang-up of the keyboard and the termination signals.
void InstallExitHandlers();
// Once the devices exist: the steps that take the terminal back (the page left
// with the exit banner, then the devices destroyed), the banner thanking the
// session's reader by name.
void AddTerminalExitSteps(const TSession& session);
// Points standard error at /dev/null while the screen is in use, so that no
// library can write over the magazine's screens; an exit step puts it back.
void SilenceStandardError();
