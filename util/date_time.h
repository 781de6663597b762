// The local date and time, and their rendering through a pattern of letter
// tokens (YYYY, YY, MM, DD, HH, II, SS, NNN), matched without regard to case.
#pragma once

#include <cstdint>

#include "util/short_string.h"

struct DateTime {
  std::uint16_t year = 0;
  std::uint16_t month = 1;
  std::uint16_t day = 1;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
};

extern const char* const MonthAbbrev[12];

void GetNow(DateTime& now);
ShortStr FormatDateTime(const DateTime& when, const ShortStr& pattern);
