// Every way out: the exit sequence, the keyboard's hang-up, the termination
// signals and fatal errors. Each undoes, in one place, what start-up changed:
// standard error, the scratch files, the terminal settings.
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
#include "shell/program_state.h"
#include "shell/scratch_files.h"
#include "util/platform.h"

namespace {

// How long the way out waits for a terminal's answer still on its way.
constexpr int kLateAnswerMs = 150;

int g_saved_stderr = -1;
volatile sig_atomic_t g_shutting_down = 0;

void RestoreStandardError() {
  if (g_saved_stderr >= 0) {
    dup2(g_saved_stderr, 2);
    close(g_saved_stderr);
    g_saved_stderr = -1;
  }
}

// Only async-signal-safe calls: the screen is reset and the banner written with
// plain writes (a hung-up terminal just refuses them), the scratch files go,
// and the terminal gets its settings back last, with nothing written after.
void OnTerminationSignal(int) {
  if (!g_shutting_down) {
    g_shutting_down = 1;
    int fd = ConOut ? ConOut->Descriptor() : 1;
    // Off the alternate screen the farewell goes below what the terminal
    // showed before; on a terminal without it, on a cleared screen.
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
  RemoveAllScratchFiles();
  RestoreTerminalNow();
  _exit(0);
}

void OnKeyboardClosed() { ShutDownAndExit(); }
void OnInterruptKey() { ShutDownAndExit(); }

// The first steps of every orderly way out: no second start from a hang-up,
// the screen blanked in light grey, the music stopped.
void BeginExit() {
  g_shutting_down = 1;
  SetInputClosedHandler(nullptr);
  SetInterruptHandler(nullptr);
  if (ConOut) {
    SetForeground(7);
    ClearConsole();
  }
  if (!Silent) RunPlayerRelease();
}

void DestroyDevices() {
  if (ConIn != nullptr) AwaitLateAnswers(*ConIn, kLateAnswerMs);
  delete ConOut;  // flushes and gives the terminal its settings back
  ConOut = nullptr;
  delete ConIn;
  ConIn = nullptr;
}

}  // namespace

void SilenceStandardError() {
  if (g_saved_stderr >= 0) return;
  int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (quiet < 0) return;
  g_saved_stderr = fcntl(2, F_DUPFD_CLOEXEC, 3);
  dup2(quiet, 2);
  close(quiet);
}

void ShutDown() {
  static bool done = false;
  if (done) return;
  done = true;
  BeginExit();
  if (ConOut) {
    // The banner goes to the terminal's own screen, where it stays readable.
    ConOut->LeavePage();
    ShowExitBanner();
  }
  RunFieldMarksRelease();
  for (const char* name : {"music.mod", "articles.ans", "tutors.ans", "menu1.ans"}) RemoveScratchFile(ScratchPath(name));
  if (!PlayerPath.empty()) RemoveScratchFile(PlayerPath);
  RemoveAllScratchFiles();
  DestroyDevices();
  RestoreStandardError();
}

void ShutDownAndExit() {
  ShutDown();
  std::exit(0);
}

void FatalExit(std::string_view message) {
  BeginExit();
  RemoveAllScratchFiles();
  DestroyDevices();
  RestoreTerminalNow();
  RestoreStandardError();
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
