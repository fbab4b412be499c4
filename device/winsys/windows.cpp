// Windows: creation, destruction, text, visibility and the default
// processing of messages.
#include "device/winsys/windows.h"

#include <algorithm>
#include <utility>

#include "device/core/instance_registry.h"
#include "device/winsys/classes.h"
#include "device/winsys/focus.h"
#include "device/winsys/frame.h"
#include "device/winsys/modal.h"
#include "device/winsys/popup.h"
#include "device/winsys/state.h"

namespace dev::winsys {
namespace {

// Device pixels to cells; a default position is just below the title bar,
// a default size the screen between the bars.
CellRect CellsFromPixels(int x, int y, int width, int height) {
  // CW_USEDEFAULT is the lowest int, so it is tested before the division, which would make a far
  // negative cell of it. Other values are cut toward zero to whole cells, and negative sizes
  // become 0. The default row 1 with kScreenRows - 2 rows ends just above the last row.
  CellRect r;
  r.column = x == CW_USEDEFAULT ? 0 : x / kPixelsPerColumn;
  r.row = y == CW_USEDEFAULT ? 1 : y / kPixelsPerRow;
  r.width = width == CW_USEDEFAULT ? kScreenColumns : std::max(0, width / kPixelsPerColumn);
  r.height = height == CW_USEDEFAULT ? kScreenRows - 2 : std::max(0, height / kPixelsPerRow);
  return r;
}

}  // namespace

// The record is filled in before AddWindow, which reads its style, and is linked to its parent or
// raised before WM_CREATE, so the procedure can already use the handle.
HWND CreateWindowRecord(WindowPlan plan) {
  auto window = std::make_unique<Window>();
  window->windowClass = plan.windowClass;
  window->proc = plan.windowClass->proc;
  window->style = plan.style;
  window->exStyle = plan.exStyle;
  window->text = std::move(plan.text);
  window->id = plan.id;
  window->rect = plan.rect;
  window->dialog = std::move(plan.dialog);
  // A stale or peer handle finds nothing: a child then fails, while another window is created
  // without an owner.
  Window* parent = FindWindowRecord(plan.parentOrOwner);
  if (window->IsChild()) {
    if (!parent) return nullptr;
    window->parent = parent->handle;
  } else {
    window->owner = parent ? parent->handle : nullptr;
  }
  HWND handle = AddWindow(std::move(window)).handle;
  // The parent pointer is still good: AddWindow may move the slots, but not the windows they own.
  if (FindWindowRecord(handle)->IsChild())
    parent->children.push_back(handle);
  else
    Raise(handle);
  if (SendMessage(handle, WM_CREATE, 0, plan.createParam) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  // The procedure may have destroyed the window during WM_CREATE, so it is looked up again.
  return FindWindowRecord(handle) ? handle : nullptr;
}

HWND ProgramWindow() { return IfAlive(Current().programWindow); }

}  // namespace dev::winsys

using namespace dev::winsys;

HWND CreateWindowEx(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE, LPVOID lpParam) {
  // A class given as a number below 0x10000 is refused before it could be read as a text pointer.
  if (!lpClassName || IS_INTRESOURCE(lpClassName)) return nullptr;
  const WindowClass* windowClass = FindClass(lpClassName);
  if (!windowClass) return nullptr;
  HWND handle =
      CreateWindowRecord({.windowClass = windowClass,
                          .text = std::u16string(TextOf(lpWindowName)),
                          .style = dwStyle,
                          .exStyle = dwExStyle,
                          .parentOrOwner = hWndParent,
                          .id = (dwStyle & WS_CHILD) ? static_cast<int>(reinterpret_cast<uintptr_t>(hMenu)) : 0,
                          .rect = CellsFromPixels(x, y, nWidth, nHeight),
                          .createParam = reinterpret_cast<LPARAM>(lpParam)});
  if (handle && !(dwStyle & WS_CHILD) && !windowClass->system) {
    if (!Current().programWindow) Current().programWindow = handle;
    // Its class is this process's from now on, unless another process
    // holds it (a program that looked with FindWindow first claimed it then).
    dev::core::instances::ClaimClass(windowClass->name);
  }
  return handle;
}

// The record goes last, after the owned windows, WM_DESTROY and the children, so the procedure
// still finds its children during WM_DESTROY. Messages can run code that destroys windows, hence
// the fresh lookups by handle after them.
BOOL DestroyWindow(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  // A nested call for the same window, say from its WM_DESTROY handler, ends here instead of
  // recursing.
  if (!w || w->destroying) return FALSE;
  w->destroying = true;
  // Owned windows go first, as they would be useless without their owner.
  std::vector<HWND> owned;
  // Collected first, because each destruction erases from the order being walked.
  for (HWND t : TopLevelOrder())
    if (Window* o = FindWindowRecord(t); o && o->owner == hWnd) owned.push_back(t);
  for (HWND t : owned) DestroyWindow(t);
  if (WithinWindow(GetFocus(), hWnd)) ForgetFocus();
  ClosePopupsWithin(hWnd);
  SendMessage(hWnd, WM_DESTROY, 0, 0);
  w = FindWindowRecord(hWnd);
  if (!w) return TRUE;
  // A copy, as each child erases itself from the parent's list on its way out.
  std::vector<HWND> children = w->children;
  for (HWND c : children) DestroyWindow(c);
  w = FindWindowRecord(hWnd);
  if (!w) return TRUE;
  if (Window* p = w->IsChild() ? FindWindowRecord(w->parent) : nullptr) std::erase(p->children, hWnd);
  RemoveWindow(hWnd);
  return TRUE;
}

BOOL IsWindow(HWND hWnd) { return FindWindowRecord(hWnd) ? TRUE : FALSE; }

// Returns the earlier visibility, not success, so showing a hidden window gives FALSE.
BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  bool was = w->Visible();
  bool show = nCmdShow != SW_HIDE;
  if (show)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
  // Sent only on a change, with the style already updated. The record is not touched afterwards,
  // since the procedure may destroy it.
  if (was != show) SendMessage(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  if (!show) MoveFocusOff(hWnd);
  return was ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hWnd) {
  if (!FindWindowRecord(hWnd)) return FALSE;
  // The handle only decides whether to present; PresentFrame is not told which window asked.
  PresentFrame();
  return TRUE;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  bool wasDisabled = !w->Enabled();
  if (bEnable)
    w->style &= ~static_cast<DWORD>(WS_DISABLED);
  else
    w->style |= WS_DISABLED;
  // Equal means changed: a disabled window being enabled, or an enabled one being disabled. The
  // cast is needed because a BOOL may be any non-zero int.
  if (wasDisabled == static_cast<bool>(bEnable)) SendMessage(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  if (!bEnable) MoveFocusOff(hWnd);
  return wasDisabled ? TRUE : FALSE;
}

HWND GetParent(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return nullptr;
  // For a window that is not a child this is its owner, which may be null.
  return w->IsChild() ? w->parent : w->owner;
}

namespace {

// At most room - 1 units of the text, and the terminating zero.
LRESULT CopyText(const Window& w, WPARAM room, LPARAM buffer) {
  auto* out = reinterpret_cast<WCHAR*>(buffer);
  if (!out || room == 0) return 0;
  // With room 4, "Hello" gives "Hel", a zero in out[3] and the result 3.
  size_t n = std::min<size_t>(w.text.size(), room - 1);
  std::copy_n(w.text.data(), n, out);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

// The new icon in, the old one out.
LRESULT SwapIcon(Window& w, WPARAM which, LPARAM icon) {
  // Any value but ICON_SMALL selects the big icon.
  HICON& slot = which == ICON_SMALL ? w.smallIcon : w.bigIcon;
  return reinterpret_cast<LRESULT>(std::exchange(slot, reinterpret_cast<HICON>(icon)));
}

}  // namespace

LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return 0;
  switch (Msg) {
    // The record is gone after this, so the case returns without using it again.
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_SETTEXT: w->text = TextOf(reinterpret_cast<LPCWSTR>(lParam)); return TRUE;
    case WM_GETTEXT: return CopyText(*w, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETICON: return SwapIcon(*w, wParam, lParam);
    default: return 0;
  }
}

int GetWindowText(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  if (!lpString || nMaxCount <= 0) return 0;
  // Leaves an empty text even if the window is missing or its procedure ignores WM_GETTEXT.
  lpString[0] = 0;
  if (!FindWindowRecord(hWnd)) return 0;
  return static_cast<int>(
      SendMessage(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

// Needs no check of its own, as SendMessage gives 0 for a missing window.
int GetWindowTextLength(HWND hWnd) { return static_cast<int>(SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowText(HWND hWnd, LPCWSTR lpString) {
  if (!FindWindowRecord(hWnd)) return FALSE;
  // Goes through the procedure, so a class can handle its text itself; success is whatever it
  // returns.
  return SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

// Sizes come back from whole cells, so they may be smaller than the pixels asked for at creation.
BOOL GetClientRect(HWND hWnd, RECT* lpRect) {
  Window* w = FindWindowRecord(hWnd);
  if (!w || !lpRect) return FALSE;
  *lpRect = RECT{0, 0, w->rect.width * kPixelsPerColumn, w->rect.height * kPixelsPerRow};
  return TRUE;
}

// Calls the procedure directly, without the queue, and returns its result. Callers must look their
// window up again afterwards, as the procedure may have destroyed it.
LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowRecord(hWnd);
  if (!w || !w->proc) return 0;
  return w->proc(hWnd, Msg, wParam, lParam);
}
