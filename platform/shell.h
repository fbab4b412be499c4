// The device shell as the program calls it: input panel, menu bar, dialog
// framing, Done button and title-bar text.
#pragma once

#include "platform/core.h"

// Input panel state. The device's record is 48 bytes; the last field is a
// 32-bit device address there, kept as one here so the size stays the same.
struct SIPINFO {
  DWORD cbSize;
  DWORD fdwFlags;
  RECT rcVisibleDesktop;
  RECT rcSipRect;
  DWORD dwImDataSize;
  DWORD pvImData;
};
static_assert(sizeof(SIPINFO) == 48, "SIPINFO is 48 bytes on the device");

#define SPI_GETSIPINFO 225
#define SIPF_ON 0x00000001

BOOL SHSipInfo(UINT uiAction, UINT uiParam, LPVOID pvParam, UINT fWinIni);

// Menu bar. On the device the record is 36 bytes (32-bit handles); here the
// handles are wider, so cbSize carries sizeof(SHMENUBARINFO).
struct SHMENUBARINFO {
  DWORD cbSize;
  HWND hwndParent;
  DWORD dwFlags;
  UINT nToolBarId;
  HINSTANCE hInstRes;
  int nBmpId;
  int cBmpImages;
  HWND hwndMB;
  COLORREF clrBk;
};

// The menu-bar resource is of this type: a list of 16-bit words.
#define SHMENUBAR RT_RCDATA
#define NOMENU 0xFFFE
#define TBSTATE_ENABLED 0x04
#define TBSTYLE_DROPDOWN 0x0008
#define TBSTYLE_AUTOSIZE 0x0010

BOOL SHCreateMenuBar(SHMENUBARINFO* pmbi);

// Dialog framing.
struct SHINITDLGINFO {
  DWORD dwMask;
  HWND hDlg;
  DWORD dwFlags;
};

#define SHIDIM_FLAGS 0x0001
#define SHIDIF_DONEBUTTON 0x0001
#define SHIDIF_SIZEDLG 0x0002
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004
#define SHIDIF_SIPDOWN 0x0008
#define SHIDIF_FULLSCREENNOMENUBAR 0x0010
#define SHIDIF_EMPTYMENU 0x0020

BOOL SHInitDialog(SHINITDLGINFO* pshidi);

#define SHDB_SHOW 0x0001
#define SHDB_HIDE 0x0002

BOOL SHDoneButton(HWND hwndRequester, DWORD dwState);

// Puts text into the shell's title bar for the window's screen.
BOOL SHSetNavBarText(HWND hwndRequester, LPCWSTR pszText);
