// Lease-time conversion: the known counts, every day of the 32-bit range
// against the C library's gmtime_r, and the fixed 30-character text.
#include "caltime/calendar_time.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

// Stops at the first zero unit, so the size of the result also tells where the text ends. The cast
// loses nothing for the ASCII texts expected here.
std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

// Copies the text out at once, since the next conversion writes over the same buffer.
std::string TextOf(LONG count) {
  return Narrow(FormatGmtTime(ToCalendarTime(&count)));
}

struct KnownCount {
  LONG count;
  const char* text;
};

TEST(CalendarTime, KnownCountsGiveTheirTexts) {
  // Negative counts, down to INT32_MIN, are held at the epoch. Other cases stand on both sides of
  // a change of day, month or year: 951782399 is the last second of 28 February 2000 and 951782400
  // the first of the 29th, as 2000 is a leap year, being divisible by 400.
  const KnownCount cases[] = {
      {0, "Thu Jan 01 00:00:00 1970 (GMT)"},          {-1, "Thu Jan 01 00:00:00 1970 (GMT)"},
      {-86400, "Thu Jan 01 00:00:00 1970 (GMT)"},     {INT32_MIN, "Thu Jan 01 00:00:00 1970 (GMT)"},
      {59, "Thu Jan 01 00:00:59 1970 (GMT)"},         {86399, "Thu Jan 01 23:59:59 1970 (GMT)"},
      {86400, "Fri Jan 02 00:00:00 1970 (GMT)"},      {68169600, "Tue Feb 29 00:00:00 1972 (GMT)"},
      {68256000, "Wed Mar 01 00:00:00 1972 (GMT)"},   {951782399, "Mon Feb 28 23:59:59 2000 (GMT)"},
      {951782400, "Tue Feb 29 00:00:00 2000 (GMT)"},  {951868800, "Wed Mar 01 00:00:00 2000 (GMT)"},
      {978307199, "Sun Dec 31 23:59:59 2000 (GMT)"},  {978307200, "Mon Jan 01 00:00:00 2001 (GMT)"},
      {1000000000, "Sun Sep 09 01:46:40 2001 (GMT)"}, {INT32_MAX, "Tue Jan 19 03:14:07 2038 (GMT)"},
  };
  for (const KnownCount& c : cases) EXPECT_EQ(TextOf(c.count), c.text) << "count " << c.count;
}

TEST(CalendarTime, EveryDayAgreesWithGmtime) {
  // The ends of the day, the last second of its first hour, noon, and 45296, which is 12:34:56
  // with three different values.
  const LONG timesOfDay[] = {0, 1, 3599, 43200, 45296, 86399};
  // 2147483647 / 86400 is 24855, a day the range ends 11647 seconds into, at 03:14:07.
  const LONG lastDay = INT32_MAX / 86400;
  for (LONG day = 0; day <= lastDay; ++day) {
    for (LONG offset : timesOfDay) {
      // Added up in 64 bits because the last day from noon on lies past INT32_MAX, where a 32-bit
      // sum would overflow; those times are skipped.
      const long long wide = static_cast<long long>(day) * 86400 + offset;
      if (wide > INT32_MAX) continue;
      const LONG count = static_cast<LONG>(wide);
      const time_t t = count;
      struct tm expected {};
      gmtime_r(&t, &expected);
      const CalendarTime* got = ToCalendarTime(&count);
      // gmtime_r counts years from 1900 and months from 0, the record from year 0 and month 1.
      // ASSERT ends the test at the first wrong field, so that one fault does not fill the log for
      // thousands of days.
      ASSERT_EQ(got->wYear, expected.tm_year + 1900) << count;
      ASSERT_EQ(got->wMonth, expected.tm_mon + 1) << count;
      ASSERT_EQ(got->wDay, expected.tm_mday) << count;
      ASSERT_EQ(got->wDayOfWeek, expected.tm_wday) << count;
      ASSERT_EQ(got->wHour, expected.tm_hour) << count;
      ASSERT_EQ(got->wMinute, expected.tm_min) << count;
      ASSERT_EQ(got->wSecond, expected.tm_sec) << count;
      ASSERT_EQ(got->wMilliseconds, 0) << count;
    }
  }
}

// Thirty characters and two zero units make up the whole 32-unit buffer.
TEST(CalendarTime, TextIsThirtyCharactersWithTwoZeroUnits) {
  const LONG counts[] = {0, 5000000, 68169600, 951782400, 1500000000, INT32_MAX};
  for (LONG count : counts) {
    const WCHAR* text = FormatGmtTime(ToCalendarTime(&count));
    EXPECT_EQ(Narrow(text).size(), 30u) << count;
    EXPECT_EQ(text[30], 0) << count;
    EXPECT_EQ(text[31], 0) << count;
  }
}

// Both functions give the same address on each call, so a caller that needs an earlier result must
// copy it before converting again. The pointers taken for count 0 show the year 2001 after the
// second round.
TEST(CalendarTime, SecondConversionReplacesTheFirstInBothResults) {
  LONG first = 0;
  LONG second = 1000000000;
  const CalendarTime* record = ToCalendarTime(&first);
  const WCHAR* text = FormatGmtTime(record);
  EXPECT_EQ(ToCalendarTime(&second), record);
  EXPECT_EQ(FormatGmtTime(record), text);
  EXPECT_EQ(record->wYear, 2001);
  EXPECT_EQ(Narrow(text), "Sun Sep 09 01:46:40 2001 (GMT)");
}

// Records no conversion makes still give a text inside the 32 units.
TEST(CalendarTime, InvalidRecordsStayInsideTheBuffer) {
  // The fields run year, month, day of the week, day, hour, minute, second, millisecond. Weekday 7
  // and months 0 and 13 lie just outside the name tables.
  const CalendarTime cases[] = {
      {2001, 9, 7, 9, 1, 46, 40, 0},  {2001, 0, 0, 9, 1, 46, 40, 0},
      {2001, 13, 0, 9, 1, 46, 40, 0}, {65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535},
      {12345, 1, 1, 1, 1, 1, 1, 0},
  };
  const char* texts[] = {
      "??? Sep 09 01:46:40 2001 (GMT)", "Sun ??? 09 01:46:40 2001 (GMT)",
      "Sun ??? 09 01:46:40 2001 (GMT)", "??? ??? 65535 65535:65535:6553",
      "Mon Jan 01 01:01:01 12345 (GMT",
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    const WCHAR* text = FormatGmtTime(&cases[i]);
    EXPECT_EQ(Narrow(text), texts[i]) << i;
    EXPECT_EQ(text[30], 0) << i;
    EXPECT_EQ(text[31], 0) << i;
  }
}

}  // namespace
