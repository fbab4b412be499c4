/*
 * Keeps the session's window classes in one registry and numbers them from a running counter. A
 * lookup by name first makes sure the system classes are registered. The program's registration
 * does that lookup before it adds anything, so a name already taken, by the system or by the
 * program, gets 0 instead of a second entry.
 */
#include "device/winsys/classes.h"

#include "device/winsys/state.h"
#include "device/winsys/system_classes.h"

namespace dev::winsys {
namespace {

void EnsureSystemClasses() {
  ClassRegistry& r = Current().classes;
  if (r.systemReady) return;
  // Set before the registration runs, so a FindClass made during it does not start it again.
  r.systemReady = true;
  RegisterSystemClasses();
}

ATOM Add(WindowClass windowClass) {
  ClassRegistry& r = Current().classes;
  windowClass.atom = r.nextAtom++;
  r.registered.push_back(std::move(windowClass));
  return r.registered.back().atom;
}

}  // namespace

std::u16string_view TextOf(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

const WindowClass* FindClass(std::u16string_view name) {
  EnsureSystemClasses();
  for (const WindowClass& c : Current().classes.registered)
    if (SameName(c.name, name)) return &c;
  return nullptr;
}

void RegisterSystemClass(WindowClass windowClass) {
  windowClass.system = true;
  Add(std::move(windowClass));
}

}  // namespace dev::winsys

ATOM RegisterClass(const WNDCLASS* lpWndClass) {
  using namespace dev::winsys;
  if (!lpWndClass || !lpWndClass->lpfnWndProc || !lpWndClass->lpszClassName ||
      IS_INTRESOURCE(lpWndClass->lpszClassName) || lpWndClass->lpszClassName[0] == 0)
    return 0;
  if (FindClass(lpWndClass->lpszClassName)) return 0;
  WindowClass c;
  c.name = lpWndClass->lpszClassName;
  c.proc = lpWndClass->lpfnWndProc;
  c.style = lpWndClass->style;
  c.icon = lpWndClass->hIcon;
  c.background = lpWndClass->hbrBackground;
  return Add(std::move(c));
}
