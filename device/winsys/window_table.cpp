/*
 * Stores window records in reusable slots and gives each a handle that goes stale once its record
 * is removed. AddWindow and RemoveWindow keep the slots, the free list and the top-level order in
 * step, all inside the current state. The walks up the parent chain look up every step through
 * FindWindowRecord, so a missing ancestor ends them instead of leaving a dangling pointer. Peer
 * handles share the HWND type, but their tag bit keeps them from matching a record.
 */
#include <algorithm>

#include "device/winsys/state.h"

namespace dev::winsys {
namespace {

// A handle is (generation << 32) | (slot + 1); a peer's is the peer tag
// and its process id. Generations start at 1, so no handle is empty.
constexpr uint64_t kPeerTag = uint64_t{1} << 62;

uint64_t Raw(HWND h) { return reinterpret_cast<uintptr_t>(h); }

// Process-wide on purpose: it outlives every reset of the state, so no
// handle is ever given twice.
uint32_t NextGeneration() {
  static uint32_t last = 0;
  return ++last;
}

}  // namespace

Window* FindWindowRecord(HWND handle) {
  uint64_t raw = Raw(handle);
  if (raw == 0 || (raw & kPeerTag) != 0) return nullptr;
  // A low half of 0 wraps to a huge slot here and fails the bounds check below.
  uint64_t slot = (raw & 0xffffffffu) - 1;
  auto generation = static_cast<uint32_t>(raw >> 32);
  WindowTable& t = Current().windows;
  if (slot >= t.slots.size()) return nullptr;
  WindowTable::Slot& s = t.slots[slot];
  // Handle 0x300000002 means slot 1, generation 3; once that slot is reused its generation differs
  // and the old handle finds nothing.
  if (!s.window || s.generation != generation) return nullptr;
  return s.window.get();
}

Window& AddWindow(std::unique_ptr<Window> window) {
  WindowTable& t = Current().windows;
  size_t slot;
  if (!t.freeSlots.empty()) {
    slot = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    slot = t.slots.size();
    t.slots.emplace_back();
  }
  WindowTable::Slot& s = t.slots[slot];
  s.generation = NextGeneration();
  window->handle =
      reinterpret_cast<HWND>(static_cast<uintptr_t>((uint64_t{s.generation} << 32) | (slot + 1)));
  s.window = std::move(window);
  // The style must be set before the call, as it decides whether the window joins the top-level
  // order.
  if (!s.window->IsChild()) t.topLevel.push_back(s.window->handle);
  return *s.window;
}

void RemoveWindow(HWND handle) {
  // Stops a second removal from putting the same slot on the free list twice.
  if (!FindWindowRecord(handle)) return;
  WindowTable& t = Current().windows;
  size_t slot = (Raw(handle) & 0xffffffffu) - 1;
  std::erase(t.topLevel, handle);
  t.slots[slot].window.reset();
  t.freeSlots.push_back(slot);
}

std::vector<HWND>& TopLevelOrder() { return Current().windows.topLevel; }

// A child at column 2, row 3 of a top-level window at 10, 5 gives 12, 8.
CellRect ScreenRect(const Window& window) {
  CellRect r = window.rect;
  for (const Window* p = FindWindowRecord(window.parent); window.IsChild() && p;
       p = p->IsChild() ? FindWindowRecord(p->parent) : nullptr) {
    r.column += p->rect.column;
    r.row += p->rect.row;
  }
  return r;
}

bool WithinWindow(HWND inner, HWND outer) {
  for (Window* w = FindWindowRecord(inner); w; w = w->IsChild() ? FindWindowRecord(w->parent) : nullptr)
    if (w->handle == outer) return true;
  return false;
}

HWND TopLevelOf(HWND handle) {
  Window* w = FindWindowRecord(handle);
  while (w && w->IsChild()) {
    Window* p = FindWindowRecord(w->parent);
    if (!p) return nullptr;
    w = p;
  }
  return w ? w->handle : nullptr;
}

namespace {
template <typename Test>
bool AllUp(HWND handle, Test test) {
  // The test must hold up to and including the top-level window; a missing ancestor counts as
  // failure.
  Window* w = FindWindowRecord(handle);
  if (!w) return false;
  while (true) {
    if (!test(*w)) return false;
    if (!w->IsChild()) return true;
    w = FindWindowRecord(w->parent);
    if (!w) return false;
  }
}
}  // namespace

bool ShownOnScreen(HWND handle) {
  return AllUp(handle, [](const Window& w) { return w.Visible(); });
}

bool EnabledWithParents(HWND handle) {
  return AllUp(handle, [](const Window& w) { return w.Enabled(); });
}

HWND PeerHandle(int peer) {
  // The cast to 32 bits keeps a negative id from sign-extending over the tag.
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(kPeerTag | static_cast<uint32_t>(peer)));
}

int PeerOf(HWND handle) {
  uint64_t raw = Raw(handle);
  if ((raw & kPeerTag) == 0) return 0;
  return static_cast<int>(raw & 0xffffffffu);
}

}  // namespace dev::winsys
