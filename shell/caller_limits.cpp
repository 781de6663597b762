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

namespace {

constexpr int kNoticeRow = 25;
constexpr std::uint8_t kNoticeAttr = 0x4F;  // bright white on red
constexpr double kNoticeShownSeconds = 15;

// Seconds of the monotonic clock.
double Now() { return static_cast<double>(MonotonicMs()) / 1000.0; }

std::string Minutes(double seconds) {
  const long whole = static_cast<long>(seconds / 60 + 0.5);
  if (seconds < 90) {
    const long count = static_cast<long>(seconds + 0.5);
    return std::to_string(count) + (count == 1 ? " second" : " seconds");
  }
  return std::to_string(whole) + (whole == 1 ? " minute" : " minutes");
}

}  // namespace

bool TCallerLimits::NoticeStillShows() const {
  for (int x = notice_left_; x <= notice_right_; ++x) {
    const TCharInfo& shown = notice_cells_[x - 1];
    if (CellChar(x, kNoticeRow) != shown.Ch || CellAttr(x, kNoticeRow) != shown.Attr) return false;
  }
  return true;
}

void TCallerLimits::HideNotice() {
  if (!notice_shown_) return;
  notice_shown_ = false;
  // Only cells that still show the notice are put back: the screen may have
  // been drawn anew since.
  if (!NoticeStillShows()) return;
  TConsoleImageRec& row = notice_row_;
  row.Cells.Rows[0] = TConsoleLineRec{};
  for (int x = notice_left_; x <= notice_right_; ++x) row.Cells.Rows[0].Cells[x - notice_left_] = under_notice_[x - 1];
  row.SnapCol = CursorColumn();
  row.SnapRow = CursorRow();
  row.SnapAttr = CurrentAttribute();
  row.RectLeft = static_cast<std::uint8_t>(notice_left_);
  row.RectRight = static_cast<std::uint8_t>(notice_right_);
  row.RectTop = kNoticeRow;
  row.RectBottom = kNoticeRow;
  RestoreScreen(row);
}

void TCallerLimits::ShowNotice(const std::string& text) {
  HideNotice();
  notice_text_ = text;
  DrawNotice();
  notice_until_ = Now() + kNoticeShownSeconds;
}

void TCallerLimits::DrawNotice() {
  std::string line = "  " + notice_text_ + "  ";
  if (line.size() > 78) line.resize(78);
  const int left = 1 + (80 - static_cast<int>(line.size())) / 2;
  const int right = left + static_cast<int>(line.size()) - 1;
  for (int x = left; x <= right; ++x)
    under_notice_[x - 1] = TCharInfo{CellAttr(x, kNoticeRow), CellChar(x, kNoticeRow)};
  WriteAt(left, kNoticeRow, kNoticeAttr, line);
  FlushConsole();
  for (int x = left; x <= right; ++x) notice_cells_[x - 1] = TCharInfo{kNoticeAttr, line[x - left]};
  notice_left_ = left;
  notice_right_ = right;
  notice_shown_ = true;
}

void TCallerLimits::EndVisit(const std::string& why) {
  ending_ = true;
  ShutDownAndExit(why);
}

void TCallerLimits::Check() {
  if (next_hook_) next_hook_();
  if (ending_) return;
  const TelnetLink* link = CurrentTelnetLink();
  if (link != nullptr && link->Broken()) {
    // The caller has gone: nobody reads a banner any more.
    ending_ = true;
    ShutDownAndExit();
  }
  const double now = Now();
  if (time_limit_ >= 0 && now - start_ >= time_limit_) EndVisit("your time is up: back to the board you go.");
  if (idle_limit_ >= 0 && now - last_key_ >= idle_limit_)
    EndVisit("no key for " + Minutes(idle_limit_) + ": the line is let go.");

  if (idle_noticed_ && now - last_key_ < idle_limit_ - IdleNoticeSeconds(idle_limit_)) {
    // A key came after the notice: the count starts again, the notice goes.
    idle_noticed_ = false;
    HideNotice();
  }
  if (time_limit_ >= 0 && !time_noticed_ && now - start_ >= time_limit_ - kTimeNoticeSeconds) {
    time_noticed_ = true;
    ShowNotice(Minutes(time_limit_ - (now - start_)) + " of your time left: the magazine closes then");
  } else if (idle_limit_ >= 0 && !idle_noticed_ && now - last_key_ >= idle_limit_ - IdleNoticeSeconds(idle_limit_)) {
    idle_noticed_ = true;
    ShowNotice("still there? press a key: the line closes in " + Minutes(IdleNoticeSeconds(idle_limit_)));
  }
  if (notice_shown_ && now >= notice_until_) {
    HideNotice();
  } else if (notice_shown_ && !NoticeStillShows()) {
    // A screen drawn since covered it (the reader may have moved on, or the
    // page was still being drawn when it came): it goes up again over the new
    // screen until its time is over.
    DrawNotice();
  }
}

double IdleNoticeSeconds(double idle_seconds) { return idle_seconds < 120 ? idle_seconds / 2 : 60; }

void TCallerLimits::Start(double time_seconds, double idle_seconds) {
  start_ = Now();
  last_key_ = start_;
  time_limit_ = time_seconds;
  idle_limit_ = idle_seconds;
  time_noticed_ = false;
  idle_noticed_ = false;
  if (started_) return;
  started_ = true;
  SetInputReader([this, inner = CurrentInputReader()](int fd, unsigned char* buf, std::size_t max) {
    const std::size_t got = inner(fd, buf, max);
    if (got > 0) last_key_ = Now();
    return got;
  });
  next_hook_ = CurrentWaitHook();
  SetWaitHook([this] { Check(); });
}
