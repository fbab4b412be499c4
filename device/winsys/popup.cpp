/*
 * Keeps at most one open popup in the session state: opening replaces the last, and closing goes
 * by the owner window.
 */
#include "device/winsys/popup.h"

#include "device/winsys/state.h"
#include "device/winsys/system_classes.h"

namespace dev::winsys {

void OpenPopup(const Popup& popup) { Current().popup = popup; }

void ClosePopup(HWND owner) {
  std::optional<Popup>& open = Current().popup;
  if (open && open->owner == owner) open.reset();
}

void ClosePopupsWithin(HWND window) {
  std::optional<Popup>& open = Current().popup;
  if (open && WithinWindow(open->owner, window)) open.reset();
}

// A popup whose owner no longer exists is dropped first. The pointer leads into the session state,
// so it must not be kept past a close.
const Popup* CurrentPopup() {
  std::optional<Popup>& open = Current().popup;
  if (open && !FindWindowRecord(open->owner)) open.reset();
  return open ? &*open : nullptr;
}

void CancelPopup() {
  if (const Popup* p = CurrentPopup()) SendMessage(p->owner, kCancelMode, 0, 0);
}

}  // namespace dev::winsys
