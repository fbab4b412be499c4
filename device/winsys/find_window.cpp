// FindWindow and SetForegroundWindow: this process's top-level windows
// first, then this user's other processes through the instance registry
// (where a look by class is also a claim of it).
#include "device/core/instance_registry.h"
#include "device/winsys/classes.h"
#include "device/winsys/frame.h"
#include "device/winsys/modal.h"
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
  // Another process's window is known by its class alone. Looking for it
  // claims the class for this process where no other holds it: one step,
  // so that of many starts at once exactly one finds no other.
  if (!lpClassName || lpWindowName) return nullptr;
  using dev::core::instances::ClassHolder;
  const ClassHolder holder = dev::core::instances::ClaimClass(lpClassName);
  return holder.kind == ClassHolder::Kind::kAnotherProcess ? PeerHandle(holder.peer) : nullptr;
}

BOOL SetForegroundWindow(HWND hWnd) {
  if (int peer = PeerOf(hWnd)) return dev::core::instances::BringForward(peer) ? TRUE : FALSE;
  Window* w = FindWindowRecord(hWnd);
  if (!w || w->IsChild()) return FALSE;
  Raise(hWnd);
  ForceFullFrame();
  return TRUE;
}
