// The time and idle limits of a caller's visit. They are checked each time the
// magazine waits (for a key, or in a pause); a notice on the bottom row comes
// first, and at a limit the exit sequence runs with a line saying why. A link
// to a caller that has gone ends the visit too.
#pragma once

#include <string>

#include "console/input_device.h"
#include "console/output_device.h"

// The notice of the time limit comes this long before its end.
constexpr double kTimeNoticeSeconds = 120;
// The notice of the idle limit: a minute before, or at half time for a limit
// under two minutes.
double IdleNoticeSeconds(double idle_seconds);

class TCallerLimits {
 public:
  // Starts counting: `time_seconds` for the whole visit and `idle_seconds`
  // without a key (either -1 for no limit). The check runs in the keyboard's
  // wait hook, after the hook that was set before it, and every key byte read
  // through the byte source starts the idle count again. The limits must live
  // as long as the hooks: for the rest of the run.
  void Start(double time_seconds, double idle_seconds);

 private:
  void Check();
  void ShowNotice(const std::string& text);
  void DrawNotice();
  bool NoticeStillShows() const;
  void HideNotice();
  [[noreturn]] void EndVisit(const std::string& why);

  WaitHook next_hook_;  // the wait hook that was there before, run first
  double start_ = 0;
  double time_limit_ = -1;
  double idle_limit_ = -1;
  double last_key_ = 0;
  bool time_noticed_ = false;
  bool idle_noticed_ = false;
  bool ending_ = false;
  bool started_ = false;

  // The notice on screen: the cells it covers and what was there before.
  bool notice_shown_ = false;
  std::string notice_text_;
  double notice_until_ = 0;
  int notice_left_ = 0;
  int notice_right_ = 0;
  TCharInfo under_notice_[80] = {};
  TCharInfo notice_cells_[80] = {};
  TConsoleImageRec notice_row_{};
};
