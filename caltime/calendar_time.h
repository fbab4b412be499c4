// Lease times as the panel shows them: a count of seconds since
// 1970-01-01 00:00:00 GMT turned into calendar fields and into one line of
// text. Both results are single static records that each call overwrites.
#pragma once

#include "platform/core.h"

// Field order of the platform's SYSTEMTIME record.
struct CalendarTime {
  WORD wYear;
  WORD wMonth;      // 1 = January
  WORD wDayOfWeek;  // 0 = Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

// Units of the lease-time text buffer: 30 characters and two zero units.
#define GMT_TEXT_UNITS 32

CalendarTime* ToCalendarTime(const LONG* seconds);
WCHAR* FormatGmtTime(const CalendarTime* time);
