#include "device/winsys/popup.h"

#include <optional>

#include "device/winsys/system_classes.h"

namespace dev::winsys {
namespace {
std::optional<Popup> g_popup;
}

void OpenPopup(const Popup& popup) { g_popup = popup; }

void ClosePopup(HWND owner) {
  if (g_popup && g_popup->owner == owner) g_popup.reset();
}

void ClosePopupsWithin(HWND window) {
  if (g_popup && WithinWindow(g_popup->owner, window)) g_popup.reset();
}

const Popup* CurrentPopup() {
  if (g_popup && !FindWindowRecord(g_popup->owner)) g_popup.reset();
  return g_popup ? &*g_popup : nullptr;
}

void CancelPopup() {
  if (const Popup* p = CurrentPopup()) SendMessage(p->owner, kCancelMode, 0, 0);
}

void ResetPopup() { g_popup.reset(); }

}  // namespace dev::winsys
