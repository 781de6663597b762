// Local date and time formatting through letter tokens.
#include "util/date_time.h"

#include <ctime>

#include "util/string_utils.h"

const char* const MonthAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void GetNow(DateTime& now) {
  // The date and the time of day are two readings of the clock, date first.
  std::time_t date_clock = std::time(nullptr);
  std::tm date_parts{};
  localtime_r(&date_clock, &date_parts);
  now.year = static_cast<std::uint16_t>(date_parts.tm_year + 1900);
  now.month = static_cast<std::uint16_t>(date_parts.tm_mon + 1);
  now.day = static_cast<std::uint16_t>(date_parts.tm_mday);

  std::time_t time_clock = std::time(nullptr);
  std::tm time_parts{};
  localtime_r(&time_clock, &time_parts);
  now.hour = static_cast<std::uint16_t>(time_parts.tm_hour);
  now.minute = static_cast<std::uint16_t>(time_parts.tm_min);
  now.second = static_cast<std::uint16_t>(time_parts.tm_sec);
}

ShortStr FormatDateTime(const DateTime& when, const ShortStr& pattern) {
  ShortStr year4 = NumToStr(when.year).substr(0, 4);
  ShortStr result = pattern;
  // Longer tokens go first so that YYYY is not read as two YY, and the month
  // name goes last so that its letters are never taken for tokens.
  result = ReplaceAllNoCase(result, "YYYY", year4);
  result = ReplaceAllNoCase(result, "YY", year4.substr(2, 2));
  result = ReplaceAllNoCase(result, "MM", TwoDigits(when.month));
  result = ReplaceAllNoCase(result, "DD", TwoDigits(when.day));
  result = ReplaceAllNoCase(result, "HH", TwoDigits(when.hour));
  result = ReplaceAllNoCase(result, "II", TwoDigits(when.minute));
  result = ReplaceAllNoCase(result, "SS", TwoDigits(when.second));
  if (when.month >= 1 && when.month <= 12) result = ReplaceAllNoCase(result, "NNN", MonthAbbrev[when.month - 1]);
  return result;
}
