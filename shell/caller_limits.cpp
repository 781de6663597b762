// Time and idle limits, through the keyboard's byte source and wait hook.
#include "shell/caller_limits.h"

#include <errno.h>
#include <time.h>

#include <cstring>

#include "console/console.h"
#include "console/input_device.h"
#include "console/telnet_link.h"
#include "shell/shutdown.h"
#include "util/platform.h"
#include "util/string_utils.h"

namespace {

constexpr int kNoticeRow = 25;
constexpr std::uint8_t kNoticeAttr = 0x4F;  // bright white on red
constexpr double kNoticeShownSeconds = 15;

InputReader g_inner_reader = nullptr;
WaitHook g_next_hook = nullptr;  // the wait hook that was there before, run first
double g_start = 0;
double g_time_limit = -1;
double g_idle_limit = -1;
double g_last_key = 0;
bool g_time_noticed = false;
bool g_idle_noticed = false;
bool g_ending = false;

// The notice on screen: the cells it covers and what was there before.
bool g_notice_shown = false;
double g_notice_until = 0;
int g_notice_left = 0;
int g_notice_right = 0;
TCharInfo g_under_notice[80] = {};
TCharInfo g_notice_cells[80] = {};

// Seconds of the monotonic clock.
double Now() { return static_cast<double>(MonotonicMs()) / 1000.0; }

// Every key byte that comes in starts the idle count again.
std::size_t ReadAndNoteKeys(int fd, unsigned char* buf, std::size_t max) {
  const std::size_t got = g_inner_reader(fd, buf, max);
  if (got > 0) g_last_key = Now();
  return got;
}

ShortStr Minutes(double seconds) {
  const long whole = static_cast<long>(seconds / 60 + 0.5);
  if (seconds < 90) {
    const long count = static_cast<long>(seconds + 0.5);
    return NumToStr(count) + (count == 1 ? " second" : " seconds");
  }
  return NumToStr(whole) + (whole == 1 ? " minute" : " minutes");
}

void HideNotice() {
  if (!g_notice_shown) return;
  g_notice_shown = false;
  // Only cells that still show the notice are put back: the screen may have
  // been drawn anew since.
  for (int x = g_notice_left; x <= g_notice_right; ++x) {
    const TCharInfo& shown = g_notice_cells[x - 1];
    if (CellChar(x, kNoticeRow) != shown.Ch || CellAttr(x, kNoticeRow) != shown.Attr) return;
  }
  static TConsoleImageRec row;
  row.Cells.Rows[0] = TConsoleLineRec{};
  for (int x = g_notice_left; x <= g_notice_right; ++x)
    row.Cells.Rows[0].Cells[x - g_notice_left] = g_under_notice[x - 1];
  row.SnapCol = CursorColumn();
  row.SnapRow = CursorRow();
  row.SnapAttr = CurrentAttribute();
  row.RectLeft = static_cast<std::uint8_t>(g_notice_left);
  row.RectRight = static_cast<std::uint8_t>(g_notice_right);
  row.RectTop = kNoticeRow;
  row.RectBottom = kNoticeRow;
  RestoreScreen(row);
}

void ShowNotice(const ShortStr& text) {
  HideNotice();
  ShortStr line = "  " + text + "  ";
  if (line.size() > 78) line = line.substr(0, 78);
  const int left = 1 + (80 - static_cast<int>(line.size())) / 2;
  const int right = left + static_cast<int>(line.size()) - 1;
  for (int x = left; x <= right; ++x) g_under_notice[x - 1] = TCharInfo{CellAttr(x, kNoticeRow), CellChar(x, kNoticeRow)};
  WriteAt(left, kNoticeRow, kNoticeAttr, line);
  FlushConsole();
  for (int x = left; x <= right; ++x) g_notice_cells[x - 1] = TCharInfo{kNoticeAttr, line[x - left]};
  g_notice_left = left;
  g_notice_right = right;
  g_notice_shown = true;
  g_notice_until = Now() + kNoticeShownSeconds;
}

[[noreturn]] void EndVisit(const ShortStr& why) {
  g_ending = true;
  ShutDownAndExit(why);
}

void CheckLimits() {
  if (g_next_hook) g_next_hook();
  if (g_ending) return;
  const TelnetLink* link = CurrentTelnetLink();
  if (link != nullptr && link->Broken()) {
    // The caller has gone: nobody reads a banner any more.
    g_ending = true;
    ShutDownAndExit();
  }
  const double now = Now();
  if (g_time_limit >= 0 && now - g_start >= g_time_limit) EndVisit("your time is up: back to the board you go.");
  if (g_idle_limit >= 0 && now - g_last_key >= g_idle_limit)
    EndVisit("no key for " + Minutes(g_idle_limit) + ": the line is let go.");

  if (g_idle_noticed && now - g_last_key < g_idle_limit - IdleNoticeSeconds(g_idle_limit)) {
    // A key came after the notice: the count starts again, the notice goes.
    g_idle_noticed = false;
    HideNotice();
  }
  if (g_time_limit >= 0 && !g_time_noticed && now - g_start >= g_time_limit - kTimeNoticeSeconds) {
    g_time_noticed = true;
    ShowNotice(Minutes(g_time_limit - (now - g_start)) + " of your time left: the magazine closes then");
  } else if (g_idle_limit >= 0 && !g_idle_noticed &&
             now - g_last_key >= g_idle_limit - IdleNoticeSeconds(g_idle_limit)) {
    g_idle_noticed = true;
    ShowNotice("still there? press a key: the line closes in " + Minutes(IdleNoticeSeconds(g_idle_limit)));
  }
  if (g_notice_shown && now >= g_notice_until) HideNotice();
}

}  // namespace

double IdleNoticeSeconds(double idle_seconds) { return idle_seconds < 120 ? idle_seconds / 2 : 60; }

void StartCallerLimits(double time_seconds, double idle_seconds) {
  g_start = Now();
  g_last_key = g_start;
  g_time_limit = time_seconds;
  g_idle_limit = idle_seconds;
  g_time_noticed = false;
  g_idle_noticed = false;
  if (g_inner_reader == nullptr) {
    g_inner_reader = CurrentInputReader();
    SetInputReader(ReadAndNoteKeys);
  }
  if (CurrentWaitHook() != CheckLimits) {
    g_next_hook = CurrentWaitHook();
    SetWaitHook(CheckLimits);
  }
}
