// Resource and command identifiers of the program.
#pragma once

// Dialogs
#define IDD_STATISTICS 208
#define IDD_PANEL 213
#define IDD_ABOUT u"DLG_ABOUT"

// Adapter panel controls
#define IDC_ADAPTERS 1000
#define IDC_ADAPTER_ADDRESS 1001
#define IDC_IP_ADDRESS 1002
#define IDC_SUBNET_MASK 1003
#define IDC_DEFAULT_GATEWAY 1004
#define IDC_DHCP_SERVER 1005
#define IDC_PRIMARY_WINS 1006
#define IDC_SECONDARY_WINS 1007
#define IDC_LEASE_OBTAINED 1008
#define IDC_LEASE_EXPIRES 1009
#define IDC_STATS 4000
#define IDC_RENEW 4001
#define IDC_RELEASE 4002
#define IDC_REFRESH 4003
#define IDC_STATIC_LABEL ((WORD)-1)

// Statistics dialog controls
#define IDC_REPORT_TEXT 1000
#define IDC_REPORT_HIDDEN 1042

// About box control
#define IDC_ABOUT_TEXT 2220

// Menu bar, menu and its commands
#define IDR_MENUBAR 400
#define IDM_FILE 402
#define IDM_ABOUT 300
#define IDM_CLOSE 109

// Strings
#define IDS_FILE 40002

// Icons
#define IDI_PROGRAM 1
#define IDI_APP 2
