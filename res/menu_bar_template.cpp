// The menu bar 400, its menu and the string that names its one button.
#include "platform/shell.h"
#include "res/resource.h"
#include "res/templates.h"

// Menu id, button count, then per button: image, command, state, style,
// string id, 0, popup index.
const WORD MenuBarWords[9] = {
    IDR_MENUBAR, 1, NOMENU, IDM_FILE, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE,
    IDS_FILE,    0, 0,
};

static const MENUITEMTEMPLATE FileItems[] = {
    {IDM_ABOUT, u"About Pelmora"},
    {IDM_CLOSE, u"Close"},
};

static const MENUPOPUPTEMPLATE FilePopups[] = {
    {u"File", sizeof(FileItems) / sizeof(FileItems[0]), FileItems},
};

const MENUTEMPLATE FileMenu = {sizeof(FilePopups) / sizeof(FilePopups[0]), FilePopups};

const STRINGTABLEENTRY StringTable[1] = {
    {IDS_FILE, u"File"},
};
