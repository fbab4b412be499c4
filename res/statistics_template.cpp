// Dialog 208: the statistics report. Its title is set at run time.
#include "res/resource.h"
#include "res/templates.h"

static const DLGITEMTEMPLATE StatisticsItems[] = {
    {0x50B008C4, 0, 4, 9, 141, 156, IDC_REPORT_TEXT, u"EDIT", u""},
    {0x40010000, 0, 66, 1, 9, 6, IDC_REPORT_HIDDEN, u"BUTTON", u""},
};

const DLGTEMPLATE StatisticsTemplate = {
    0x90C80840, 0, sizeof(StatisticsItems) / sizeof(StatisticsItems[0]), 0, 0, 150, 173, nullptr,
    nullptr, u"", 8, u"Tahoma", StatisticsItems,
};
