// Dialog 213: the adapter panel. Control order is the keyboard order.
#include "res/resource.h"
#include "res/templates.h"

// Styles are shared by role, so a change here reaches each control of that role: BUTTON_STYLE
// covers four buttons, LABEL_STYLE nine labels.
#define LIST_STYLE 0x50210043
#define BUTTON_STYLE 0x50010000
#define ADDRESS_STYLE 0x50810880
// The IP address, mask and gateway fields take this style; the DHCP server, WINS and lease fields
// take FIELD_STYLE.
#define MULTI_FIELD_STYLE 0x50A00884
#define FIELD_STYLE 0x50800880
#define LABEL_STYLE 0x50020000

// Renew, Release and Stats stand at x 108, 60 and 12, so the keyboard meets them from right to
// left. Fields sit 14 units apart and end at x 152: 76 + 76, or 58 + 94 for the lease fields,
// whose labels stop by 56. The combo box's height of 30 includes its dropped list, so it may reach
// over the row below.
static const DLGITEMTEMPLATE PanelItems[] = {
    {LIST_STYLE, 0, 3, 3, 129, 30, IDC_ADAPTERS, u"COMBOBOX", u""},
    {BUTTON_STYLE, 0, 138, 3, 12, 12, IDC_REFRESH, u"BUTTON", u"R"},
    {BUTTON_STYLE, 0, 108, 148, 36, 14, IDC_RENEW, u"BUTTON", u"Renew"},
    {BUTTON_STYLE, 0, 60, 148, 36, 14, IDC_RELEASE, u"BUTTON", u"Release"},
    {BUTTON_STYLE, 0, 12, 148, 36, 14, IDC_STATS, u"BUTTON", u"Stats..."},
    {ADDRESS_STYLE, 0, 76, 20, 76, 12, IDC_ADAPTER_ADDRESS, u"EDIT", u""},
    {LABEL_STYLE, 0, 3, 22, 70, 8, IDC_STATIC_LABEL, u"STATIC", u"Adapter address"},
    {LABEL_STYLE, 0, 3, 35, 70, 8, IDC_STATIC_LABEL, u"STATIC", u"IP address"},
    {LABEL_STYLE, 0, 3, 49, 70, 8, IDC_STATIC_LABEL, u"STATIC", u"Subnet mask"},
    {LABEL_STYLE, 0, 3, 63, 70, 8, IDC_STATIC_LABEL, u"STATIC", u"Default gateway"},
    {LABEL_STYLE, 0, 3, 77, 45, 8, IDC_STATIC_LABEL, u"STATIC", u"DHCP server"},
    {LABEL_STYLE, 0, 3, 91, 70, 8, IDC_STATIC_LABEL, u"STATIC", u"Primary WINS"},
    {LABEL_STYLE, 0, 3, 105, 70, 8, IDC_STATIC_LABEL, u"STATIC", u"Secondary WINS"},
    {LABEL_STYLE, 0, 3, 119, 53, 8, IDC_STATIC_LABEL, u"STATIC", u"Lease obtained"},
    {LABEL_STYLE, 0, 3, 133, 48, 8, IDC_STATIC_LABEL, u"STATIC", u"Lease expires"},
    {MULTI_FIELD_STYLE, 0, 76, 34, 76, 12, IDC_IP_ADDRESS, u"EDIT", u""},
    {MULTI_FIELD_STYLE, 0, 76, 48, 76, 12, IDC_SUBNET_MASK, u"EDIT", u""},
    {MULTI_FIELD_STYLE, 0, 76, 62, 76, 12, IDC_DEFAULT_GATEWAY, u"EDIT", u""},
    {FIELD_STYLE, 0, 76, 76, 76, 12, IDC_DHCP_SERVER, u"EDIT", u""},
    {FIELD_STYLE, 0, 76, 90, 76, 12, IDC_PRIMARY_WINS, u"EDIT", u""},
    {FIELD_STYLE, 0, 76, 104, 76, 12, IDC_SECONDARY_WINS, u"EDIT", u""},
    {FIELD_STYLE, 0, 58, 118, 94, 12, IDC_LEASE_OBTAINED, u"EDIT", u""},
    {FIELD_STYLE, 0, 58, 132, 94, 12, IDC_LEASE_EXPIRES, u"EDIT", u""},
};

// The item count comes from the array, so a control added above needs no change here.
const DLGTEMPLATE PanelTemplate = {
    0x90C80840, 0, sizeof(PanelItems) / sizeof(PanelItems[0]), 0, 0, 157, 173, nullptr, nullptr,
    u"Pelmora", 8, u"Tahoma", PanelItems,
};
