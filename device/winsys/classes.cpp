#include "device/winsys/classes.h"

#include <algorithm>
#include <deque>

#include "device/winsys/system_classes.h"

namespace dev::winsys {
namespace {

struct Registry {
  // A deque keeps each class where it is, so windows may point to theirs.
  std::deque<WindowClass> classes;
  ATOM nextAtom = 0xC000;
  bool systemReady = false;
};

Registry& registry() {
  static Registry r;
  return r;
}

void EnsureSystemClasses() {
  Registry& r = registry();
  if (r.systemReady) return;
  r.systemReady = true;
  RegisterSystemClasses();
}

}  // namespace

std::u16string_view TextOf(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

const WindowClass* FindClass(std::u16string_view name) {
  EnsureSystemClasses();
  for (const WindowClass& c : registry().classes)
    if (SameName(c.name, name)) return &c;
  return nullptr;
}

void RegisterSystemClass(WindowClass windowClass) {
  windowClass.system = true;
  windowClass.atom = registry().nextAtom++;
  registry().classes.push_back(std::move(windowClass));
}

void ResetClasses() {
  Registry& r = registry();
  r.classes.clear();
  r.nextAtom = 0xC000;
  r.systemReady = false;
}

}  // namespace dev::winsys

ATOM RegisterClass(const WNDCLASS* lpWndClass) {
  using namespace dev::winsys;
  if (!lpWndClass || !lpWndClass->lpfnWndProc || !lpWndClass->lpszClassName ||
      IS_INTRESOURCE(lpWndClass->lpszClassName) || lpWndClass->lpszClassName[0] == 0)
    return 0;
  if (FindClass(lpWndClass->lpszClassName)) return 0;
  Registry& r = registry();
  WindowClass c;
  c.name = lpWndClass->lpszClassName;
  c.proc = lpWndClass->lpfnWndProc;
  c.style = lpWndClass->style;
  c.icon = lpWndClass->hIcon;
  c.background = lpWndClass->hbrBackground;
  c.atom = r.nextAtom++;
  r.classes.push_back(std::move(c));
  return r.classes.back().atom;
}
