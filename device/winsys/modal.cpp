#include "device/winsys/modal.h"

#include <algorithm>
#include <vector>

namespace dev::winsys {
namespace {

std::vector<HWND> g_modal;

bool OwnedBy(HWND window, HWND owner) {
  for (Window* w = FindWindowRecord(window); w; w = FindWindowRecord(w->owner))
    if (w->owner == owner) return true;
  return false;
}

bool Running(HWND window) { return std::find(g_modal.begin(), g_modal.end(), window) != g_modal.end(); }

// The lowest running modal window that must stay above this one, or null.
HWND ModalAbove(HWND topLevel) {
  auto from = std::find(g_modal.begin(), g_modal.end(), topLevel);
  from = from == g_modal.end() ? g_modal.begin() : from + 1;
  for (auto it = from; it != g_modal.end(); ++it)
    if (FindWindowRecord(*it) && !OwnedBy(topLevel, *it)) return *it;
  return nullptr;
}

}  // namespace

void EnterModal(HWND window) {
  g_modal.push_back(window);
  Raise(window);
}

void LeaveModal(HWND window) { std::erase(g_modal, window); }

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

void ResetModal() { g_modal.clear(); }

}  // namespace dev::winsys
