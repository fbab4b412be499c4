// The common controls as the program calls them.
#pragma once

#include "platform/core.h"

struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
static_assert(sizeof(INITCOMMONCONTROLSEX) == 8, "INITCOMMONCONTROLSEX is 8 bytes");

#define ICC_BAR_CLASSES 0x00000004
#define ICC_COOL_CLASSES 0x00000400

void InitCommonControls(void);
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* lpInitCtrls);
