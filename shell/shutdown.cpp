// Every way out: the exit sequence, the keyboard's hang-up, Ctrl-C, the
// termination signals and fatal errors, each over the one list of exit steps.
#include "shell/shutdown.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/terminal_mode.h"
#include "console/terminal_probe.h"
#include "shell/banners.h"
#include "shell/exit_steps.h"
#include "shell/session.h"
#include "util/platform.h"

namespace {

// How long the way out waits for a terminal's answer still on its way.
constexpr int kLateAnswerMs = 150;

// The farewell for the termination handler: plain writes only (a hung-up
// terminal just refuses them). Off the alternate screen the banner goes below
// what the terminal showed before; on a terminal without it, on a cleared
// screen. After an orderly way out has begun, that one writes the banner.
void SayFarewellNow() {
  if (OrderlyExitBegun()) return;
  const int fd = ConOut ? ConOut->Descriptor() : 1;
  static const char kClear[] = "\x1b[2J\x1b[1;1H";
  static const char kNewLine[] = "\r\n";
  if (!LeavePageNow()) WriteAllSignalSafe(fd, kClear, sizeof kClear - 1);
  WriteAllSignalSafe(fd, kNewLine, 2);
  WriteAllSignalSafe(fd, kBannerTitle, sizeof kBannerTitle - 1);
  WriteAllSignalSafe(fd, kNewLine, 2);
  WriteAllSignalSafe(fd, kBannerAddress, sizeof kBannerAddress - 1);
  WriteAllSignalSafe(fd, kNewLine, 2);
  WriteAllSignalSafe(fd, kNewLine, 2);
}

// The exit steps that are safe in a signal handler run, and the process ends
// with nothing written after the terminal settings are back.
void OnTerminationSignal(int) {
  RunSignalSafeExitSteps();
  RestoreTerminalNow();
  _exit(0);
}

void OnKeyboardClosed() { ShutDownAndExit(); }
void OnInterruptKey() { ShutDownAndExit(); }

// The first steps of every orderly way out: no second start from a hang-up,
// Ctrl-C or a caller's limits (which run as the wait hook, and the way out
// still waits for late answers), the screen blanked in light grey.
void BeginExit() {
  BeginOrderlyExit();
  SetInputClosedHandler(nullptr);
  SetInterruptHandler(nullptr);
  SetWaitHook(nullptr);
  if (ConOut) {
    SetForeground(7);
    ClearConsole();
  }
}

void DestroyDevices() {
  if (ConIn != nullptr) AwaitLateAnswers(*ConIn, kLateAnswerMs);
  delete ConOut;  // flushes and gives the terminal its settings back
  ConOut = nullptr;
  delete ConIn;
  ConIn = nullptr;
}

}  // namespace

void AddTerminalExitSteps(const TSession& session) {
  AddExitStep([](const TWayOut&) { DestroyDevices(); }, RestoreTerminalNow);
  AddExitStep(
      [&session](const TWayOut& way) {
        if (ConOut == nullptr) return;
        // The banner goes to the terminal's own screen, where it stays readable.
        ConOut->LeavePage();
        if (!way.fatal) ShowExitBanner(way.note, session.ReaderName);
      },
      SayFarewellNow);
}

void SilenceStandardError() {
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (quiet < 0) return;
  const int saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
  dup2(quiet, 2);
  close(quiet);
  if (saved < 0) return;
  // The termination handler needs no undo: the descriptor ends with the process.
  AddExitStep([saved](const TWayOut&) {
    dup2(saved, 2);
    close(saved);
  });
}

void ShutDown(std::string_view note) {
  if (OrderlyExitBegun()) return;
  BeginExit();
  RunExitSteps(TWayOut{false, note});
}

void ShutDownAndExit(std::string_view note) {
  ShutDown(note);
  std::exit(0);
}

void FatalExit(std::string_view message) {
  BeginExit();
  RunExitSteps(TWayOut{true, {}});
  RestoreTerminalNow();
  WriteAll(2, std::string(message) + "\n");
  std::exit(1);
}

void InstallExitHandlers() {
  SetInputClosedHandler(OnKeyboardClosed);
  // Raw mode turns the terminal's own Ctrl-C off; the key leaves as X does.
  SetInterruptHandler(OnInterruptKey);
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigfillset(&action.sa_mask);
  for (int signal_number : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaction(signal_number, &action, nullptr);
  // A closed terminal or pipe on standard output must make writes fail, not
  // end the process before the terminal settings are back.
  signal(SIGPIPE, SIG_IGN);
}
