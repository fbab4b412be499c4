// Dialog "DLG_ABOUT": one read-only field for the About text.
#include "res/resource.h"
#include "res/templates.h"

static const DLGITEMTEMPLATE AboutItems[] = {
    {0x50000804, 0, 5, 7, 150, 140, IDC_ABOUT_TEXT, u"EDIT", u""},
};

const DLGTEMPLATE AboutTemplate = {
    0x90C008C0, 0, sizeof(AboutItems) / sizeof(AboutItems[0]), 0, 0, 164, 153, nullptr, nullptr,
    u"About Pelmora", 8, u"MS Sans Serif", AboutItems,
};
