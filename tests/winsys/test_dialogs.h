// Dialog templates of the tests: one of each control kind, and small ones
// to nest inside it.
#pragma once

#include "platform/core.h"

namespace winsys_test {

// Ids by which a test can reach a control. kInner belongs to the button of the nested dialog and
// stays clear of the outer template's 100 to 104.
inline constexpr WORD kList = 100, kGo = 101, kField = 102, kHidden = 103, kReport = 104, kInner = 200;

inline constexpr DWORD kControl = WS_CHILD | WS_VISIBLE;
// The label takes 0xFFFF, the usual id for a control that is not looked up. The Hidden button is
// built from WS_CHILD alone, since kControl would make it visible. kReport differs from kField in
// being multiline with a scroll bar, and it is no tab stop.
inline const DLGITEMTEMPLATE kFourKindsItems[] = {
    {kControl | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 3, 3, 60, 30, kList, u"COMBOBOX", u""},
    {kControl | WS_TABSTOP, 0, 70, 3, 30, 12, kGo, u"BUTTON", u"Go"},
    {kControl | WS_GROUP, 0, 3, 20, 40, 8, 0xFFFF, u"STATIC", u"Label"},
    {kControl | WS_BORDER | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL, 0, 50, 20, 60, 12, kField, u"EDIT",
     u""},
    {WS_CHILD | WS_TABSTOP, 0, 110, 3, 20, 12, kHidden, u"BUTTON", u"Hidden"},
    {kControl | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 3, 40, 100, 40, kReport, u"EDIT",
     u""},
};
// The 6 is the number of entries in kFourKindsItems and has to change with them, as the bare
// pointer carries no length.
inline const DLGTEMPLATE kFourKinds{WS_POPUP | WS_VISIBLE | DS_CENTER,
                                    0,
                                    6,
                                    0,
                                    0,
                                    157,
                                    173,
                                    nullptr,
                                    nullptr,
                                    u"Four kinds",
                                    8,
                                    u"Tahoma",
                                    kFourKindsItems};

inline const DLGITEMTEMPLATE kInnerItems[] = {
    {kControl | WS_TABSTOP, 0, 10, 10, 40, 12, kInner, u"BUTTON", u"Box"},
};
inline const DLGTEMPLATE kInnerDialog{
    WS_POPUP | WS_VISIBLE, 0, 1, 0, 0, 100, 60, nullptr, nullptr, u"Inner", 8, u"Tahoma", kInnerItems};

}  // namespace winsys_test
