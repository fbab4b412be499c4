// FindWindow and SetForegroundWindow: this process's top-level windows
// first, then this user's other processes through the instance registry.
#include <algorithm>

#include "device/core/instance_registry.h"
#include "device/winsys/classes.h"
#include "device/winsys/frame.h"
#include "device/winsys/window.h"

using namespace dev::winsys;

HWND FindWindow(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
  if (lpClassName && IS_INTRESOURCE(lpClassName)) return nullptr;
  for (HWND h : TopLevelOrder()) {
    Window* w = FindWindowRecord(h);
    if (!w || w->windowClass->drawnByShell) continue;
    if (lpClassName && !SameName(w->windowClass->name, lpClassName)) continue;
    if (lpWindowName && w->text != lpWindowName) continue;
    return h;
  }
  // Another process's window is known by its class alone.
  if (!lpClassName || lpWindowName) return nullptr;
  int peer = dev::core::instances::FindPeer(lpClassName);
  return peer ? PeerHandle(peer) : nullptr;
}

BOOL SetForegroundWindow(HWND hWnd) {
  if (int peer = PeerOf(hWnd)) return dev::core::instances::BringForward(peer) ? TRUE : FALSE;
  Window* w = FindWindowRecord(hWnd);
  if (!w || w->IsChild()) return FALSE;
  // The window comes to the top, and the windows it owns stay above it.
  auto& order = TopLevelOrder();
  std::vector<HWND> raised{hWnd};
  for (HWND h : order)
    if (Window* o = FindWindowRecord(h); o && o->owner == hWnd) raised.push_back(h);
  std::erase_if(order, [&](HWND h) { return std::find(raised.begin(), raised.end(), h) != raised.end(); });
  order.insert(order.end(), raised.begin(), raised.end());
  ForceFullFrame();
  return TRUE;
}
