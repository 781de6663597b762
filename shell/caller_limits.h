// The time and idle limits of a caller's visit. They are checked each time the
// magazine waits (for a key, or in a pause); a notice on the bottom row comes
// first, and at a limit the exit sequence runs with a line saying why. A link
// to a caller that has gone ends the visit too.
#pragma once

// Starts counting: `time_seconds` for the whole visit and `idle_seconds`
// without a key (either -1 for no limit). The check runs as the keyboard's wait
// hook, after the hook that was set before it.
void StartCallerLimits(double time_seconds, double idle_seconds);

// The notice of the time limit comes this long before its end.
constexpr double kTimeNoticeSeconds = 120;
// The notice of the idle limit: a minute before, or at half time for a limit
// under two minutes.
double IdleNoticeSeconds(double idle_seconds);
