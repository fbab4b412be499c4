// GMT calendar conversion without the C library's time functions: the
// device's lease counts are 32-bit, so the years 1970 to 2038 are all there
// is, and within them every fourth year is a leap year.
#include "caltime/calendar_time.h"

#define HOURS_PER_FOUR_YEARS 35064
#define DAYS_PER_FOUR_YEARS 1461
#define LEAP_DAY_OF_YEAR 60

static CalendarTime g_calendarTime;
static WCHAR g_gmtText[GMT_TEXT_UNITS];

static const WCHAR* const DayNames[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
static const WCHAR* const MonthNames[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                            u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
static const signed char MonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

static LONG HoursInYear(LONG year) {
  return (year % 4 == 0) ? 8784 : 8760;
}

// Fills month and day of month from the day of the year (1 to 366).
static void SetMonthAndDay(CalendarTime* time, LONG dayOfYear, BOOL leapYear) {
  if (leapYear && dayOfYear == LEAP_DAY_OF_YEAR) {
    time->wMonth = 2;
    time->wDay = 29;
    return;
  }
  if (leapYear && dayOfYear > LEAP_DAY_OF_YEAR) dayOfYear--;
  int month = 0;
  while (month < 11 && MonthLengths[month] < dayOfYear) {
    dayOfYear -= MonthLengths[month];
    month++;
  }
  time->wMonth = (WORD)(month + 1);
  time->wDay = (WORD)dayOfYear;
}

CalendarTime* ToCalendarTime(const LONG* seconds) {
  LONG t = (*seconds < 0) ? 0 : *seconds;
  g_calendarTime.wMilliseconds = 0;
  g_calendarTime.wSecond = (WORD)(t % 60);
  LONG minutes = t / 60;
  g_calendarTime.wMinute = (WORD)(minutes % 60);
  LONG hours = minutes / 60;

  LONG blocks = hours / HOURS_PER_FOUR_YEARS;
  LONG year = 1970 + 4 * blocks;
  LONG days = DAYS_PER_FOUR_YEARS * blocks;
  LONG rest = hours % HOURS_PER_FOUR_YEARS;
  while (rest >= HoursInYear(year)) {
    days += HoursInYear(year) / 24;
    rest -= HoursInYear(year);
    year++;
  }
  g_calendarTime.wYear = (WORD)year;
  g_calendarTime.wHour = (WORD)(rest % 24);
  LONG dayOfYear = rest / 24;
  g_calendarTime.wDayOfWeek = (WORD)((days + dayOfYear + 4) % 7);
  SetMonthAndDay(&g_calendarTime, dayOfYear + 1, year % 4 == 0);
  return &g_calendarTime;
}

WCHAR* FormatGmtTime(const CalendarTime* time) {
  // A record no conversion made still gets a text of its own size: unknown
  // names read "???" and the text is cut at 30 characters, so the two zero
  // units always fit.
  const WCHAR* day = (time->wDayOfWeek < 7) ? DayNames[time->wDayOfWeek] : u"???";
  const WCHAR* month =
      (time->wMonth >= 1 && time->wMonth <= 12) ? MonthNames[time->wMonth - 1] : u"???";
  StringCchPrintfW(g_gmtText, GMT_TEXT_UNITS - 1, u"%s %s %02d %02d:%02d:%02d %4d (GMT)", day,
                   month, (int)time->wDay, (int)time->wHour, (int)time->wMinute, (int)time->wSecond,
                   (int)time->wYear);
  size_t length = 0;
  StringCchLengthW(g_gmtText, GMT_TEXT_UNITS - 1, &length);
  g_gmtText[length] = 0;
  g_gmtText[length + 1] = 0;
  return g_gmtText;
}
