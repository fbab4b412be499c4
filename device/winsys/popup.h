// A popup drawn above everything else while it is open: a dropped-down
// list. While one is open, taps inside it go to its owner as kPopupTap and
// taps elsewhere close it (kCancelMode).
#pragma once

#include "device/winsys/canvas.h"
#include "device/winsys/window.h"

namespace dev::winsys {

struct Popup {
  HWND owner = nullptr;
  CellRect rect;
  void (*paint)(HWND owner, Canvas& canvas, const CellRect& rect) = nullptr;
};

void OpenPopup(const Popup& popup);
void ClosePopup(HWND owner);
// Closes a popup whose owner lies in that window (the window is going away).
void ClosePopupsWithin(HWND window);
// The open popup, or null.
const Popup* CurrentPopup();
// Has the open popup's owner close it without a choice (something else is
// opening: one thing open at a time).
void CancelPopup();

}  // namespace dev::winsys
