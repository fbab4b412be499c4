// Every section appends through here, so none can pass the report's end.
#include "report/report.h"

void AppendReportText(LPWSTR report, LPCWSTR text) {
  StringCchCatW(report, STATISTICS_REPORT_UNITS, text);
}
