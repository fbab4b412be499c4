#include "device/winsys/modal.h"

#include <algorithm>
#include <vector>

#include "device/winsys/state.h"

namespace dev::winsys {
namespace {

bool OwnedBy(HWND window, HWND owner) {
  for (Window* w = FindWindowRecord(window); w; w = FindWindowRecord(w->owner))
    if (w->owner == owner) return true;
  return false;
}

bool Running(HWND window) { return std::ranges::find(Current().modal, window) != Current().modal.end(); }

// The lowest running modal window that must stay above this one, or null.
HWND ModalAbove(HWND topLevel) {
  const std::vector<HWND>& modal = Current().modal;
  auto from = std::ranges::find(modal, topLevel);
  from = from == modal.end() ? modal.begin() : from + 1;
  for (auto it = from; it != modal.end(); ++it)
    if (FindWindowRecord(*it) && !OwnedBy(topLevel, *it)) return *it;
  return nullptr;
}

}  // namespace

void EnterModal(HWND window) {
  Current().modal.push_back(window);
  Raise(window);
}

void LeaveModal(HWND window) { std::erase(Current().modal, window); }

bool BelowModal(HWND topLevel) { return ModalAbove(topLevel) != nullptr; }

void Raise(HWND topLevel) {
  auto& order = TopLevelOrder();
  // The windows it owns stay above it; a running modal one keeps its place.
  std::vector<HWND> raised{topLevel};
  for (HWND h : order)
    if (Window* o = FindWindowRecord(h); o && o->owner == topLevel && !Running(h)) raised.push_back(h);
  std::erase_if(order, [&](HWND h) { return std::find(raised.begin(), raised.end(), h) != raised.end(); });
  HWND limit = ModalAbove(topLevel);
  auto at = limit ? std::find(order.begin(), order.end(), limit) : order.end();
  order.insert(at, raised.begin(), raised.end());
}

}  // namespace dev::winsys
