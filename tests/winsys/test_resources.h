// The menu bar, its menu and string table as the program's resources hold
// them, and the adapter panel's template.
#pragma once

#include "platform/shell.h"

namespace winsys_test {

// 400 is also the number of the RT_MENU entry below, and 40002 is the id of the text "File" in
// kStrings, so a renumbering has to be made in both places.
inline const WORD kMenuBarWords[] = {
    400, 1, NOMENU, 402, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, 40002, 0, 0};
inline const MENUITEMTEMPLATE kFileItems[] = {{300, u"About Pelmora"}, {109, u"Close"}};
// The 2 counts kFileItems, as the 1 in kMenu counts kPopups; an added item or popup needs its
// number raised.
inline const MENUPOPUPTEMPLATE kPopups[] = {{u"File", 2, kFileItems}};
inline const MENUTEMPLATE kMenu{1, kPopups};
inline const STRINGTABLEENTRY kStrings[] = {{40002, u"File"}};

// kScrolled is kPlain with 0x200004 added, and kAddress is kPlain with 0x10000 added, a bit that
// kButton has too.
inline constexpr DWORD kButton = 0x50010000, kLabel = 0x50020000, kAddress = 0x50810880,
                       kScrolled = 0x50A00884, kPlain = 0x50800880;
// The edit rows are 14 units apart: 1001 sits at 20 and 1009 at 20 + 8 * 14 = 132. The last two
// start further left but end at the same edge, 58 + 94 = 76 + 76 = 152. The labels share 0xFFFF,
// so a look-up by id cannot tell them apart.
inline const DLGITEMTEMPLATE kPanelItems[] = {
    {0x50210043, 0, 3, 3, 129, 30, 1000, u"COMBOBOX", u""},
    {kButton, 0, 138, 3, 12, 12, 4003, u"BUTTON", u"R"},
    {kButton, 0, 108, 148, 36, 14, 4001, u"BUTTON", u"Renew"},
    {kButton, 0, 60, 148, 36, 14, 4002, u"BUTTON", u"Release"},
    {kButton, 0, 12, 148, 36, 14, 4000, u"BUTTON", u"Stats..."},
    {kAddress, 0, 76, 20, 76, 12, 1001, u"EDIT", u""},
    {kLabel, 0, 3, 22, 70, 8, 0xFFFF, u"STATIC", u"Adapter address"},
    {kLabel, 0, 3, 35, 70, 8, 0xFFFF, u"STATIC", u"IP address"},
    {kLabel, 0, 3, 49, 70, 8, 0xFFFF, u"STATIC", u"Subnet mask"},
    {kLabel, 0, 3, 63, 70, 8, 0xFFFF, u"STATIC", u"Default gateway"},
    {kLabel, 0, 3, 77, 45, 8, 0xFFFF, u"STATIC", u"DHCP server"},
    {kLabel, 0, 3, 91, 70, 8, 0xFFFF, u"STATIC", u"Primary WINS"},
    {kLabel, 0, 3, 105, 70, 8, 0xFFFF, u"STATIC", u"Secondary WINS"},
    {kLabel, 0, 3, 119, 53, 8, 0xFFFF, u"STATIC", u"Lease obtained"},
    {kLabel, 0, 3, 133, 48, 8, 0xFFFF, u"STATIC", u"Lease expires"},
    {kScrolled, 0, 76, 34, 76, 12, 1002, u"EDIT", u""},
    {kScrolled, 0, 76, 48, 76, 12, 1003, u"EDIT", u""},
    {kScrolled, 0, 76, 62, 76, 12, 1004, u"EDIT", u""},
    {kPlain, 0, 76, 76, 76, 12, 1005, u"EDIT", u""},
    {kPlain, 0, 76, 90, 76, 12, 1006, u"EDIT", u""},
    {kPlain, 0, 76, 104, 76, 12, 1007, u"EDIT", u""},
    {kPlain, 0, 58, 118, 94, 12, 1008, u"EDIT", u""},
    {kPlain, 0, 58, 132, 94, 12, 1009, u"EDIT", u""},
};
// The 23 has to match the number of entries in kPanelItems.
inline const DLGTEMPLATE kPanel{0x90C80840, 0,       23,         0, 0,         157,        173,
                                nullptr,    nullptr, u"Pelmora", 8, u"Tahoma", kPanelItems};

// Number 400 occurs twice without a clash because the two entries differ in type.
inline const RESOURCEENTRY kResourceEntries[] = {
    {MAKEINTRESOURCE(RT_RCDATA), MAKEINTRESOURCE(400), kMenuBarWords, sizeof kMenuBarWords},
    {MAKEINTRESOURCE(RT_MENU), MAKEINTRESOURCE(400), &kMenu, sizeof kMenu},
    {MAKEINTRESOURCE(RT_STRING), MAKEINTRESOURCE(1), kStrings, sizeof kStrings},
    {MAKEINTRESOURCE(RT_DIALOG), MAKEINTRESOURCE(213), &kPanel, sizeof kPanel},
};
inline const RESOURCETABLE kResources{kResourceEntries, 4};

}  // namespace winsys_test
