// Resources: modules, resource lookup, icons and the stock brush. A handle
// of a module is its place in the list of tables (from 1); a resource's and
// an icon's carry the module and the entry, never a pointer.
#include "device/winsys/resources.h"

#include <cstdint>

#include "device/winsys/classes.h"
#include "device/winsys/state.h"
#include "device/winsys/winsys.h"

namespace dev::winsys {
namespace {

std::vector<const RESOURCETABLE*>& modules() { return Current().modules; }

// Bit 48 lies above the 16 bits of the entry and the 32 of the module, so the tag disturbs
// neither.
constexpr uintptr_t kIconTag = uintptr_t{1} << 48;

// A null module stands for the first one named; an index past the list gives null.
const RESOURCETABLE* TableOf(HINSTANCE module) {
  auto& m = modules();
  auto index = reinterpret_cast<uintptr_t>(module);
  if (index == 0) return m.empty() ? nullptr : m.front();
  return index <= m.size() ? m[index - 1] : nullptr;
}

// Writes the null module out as 1, so that a handle made through it equals one made through the
// first module's own handle.
uintptr_t ModuleIndexOf(HINSTANCE module) {
  auto index = reinterpret_cast<uintptr_t>(module);
  return index == 0 && !modules().empty() ? 1 : index;
}

// Integer ids are no pointers to text and are compared by value; an integer id therefore never
// matches a string name.
bool SameId(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return false;
  if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
  return SameName(a, b);
}

// Resource and icon handles: (module << 16) | (entry + 1), icons tagged.
const RESOURCEENTRY* EntryOf(uintptr_t raw) {
  // The mask drops the icon tag, so both kinds of handle decode alike: 0x20005 is module 2,
  // entries[4]. Entries count from 1 in the handle, which keeps a null handle from naming the
  // first one.
  const RESOURCETABLE* t = TableOf(reinterpret_cast<HINSTANCE>(raw >> 16 & 0xffffffffu));
  uintptr_t entry = raw & 0xffff;
  if (!t || entry == 0 || entry > t->count) return nullptr;
  return &t->entries[entry - 1];
}

// The entry must come from this same module's table, since its index is the distance from the
// table's start. Both callers pass one that FindResourceEntry has just found there.
uintptr_t HandleOf(HINSTANCE module, const RESOURCEENTRY* entry) {
  const RESOURCETABLE* t = TableOf(module);
  return (ModuleIndexOf(module) << 16) | static_cast<uintptr_t>(entry - t->entries + 1);
}

}  // namespace

// Naming the same table again gives the handle it already has; tables are told apart by address.
// Only the pointer is kept, so the table must outlive the session's use of it.
HINSTANCE ModuleHandle(const RESOURCETABLE& resources) {
  auto& m = modules();
  for (size_t i = 0; i < m.size(); ++i)
    if (m[i] == &resources) return reinterpret_cast<HINSTANCE>(i + 1);
  m.push_back(&resources);
  return reinterpret_cast<HINSTANCE>(m.size());
}

// The first match in table order wins when a type and name occur twice.
const RESOURCEENTRY* FindResourceEntry(HINSTANCE module, LPCWSTR name, LPCWSTR type) {
  const RESOURCETABLE* t = TableOf(module);
  if (!t || !t->entries) return nullptr;
  for (UINT i = 0; i < t->count; ++i)
    if (SameId(t->entries[i].type, type) && SameId(t->entries[i].name, name)) return &t->entries[i];
  return nullptr;
}

void ForEachResource(HINSTANCE module, LPCWSTR type, const std::function<void(const RESOURCEENTRY&)>& visit) {
  const RESOURCETABLE* t = TableOf(module);
  if (!t || !t->entries) return;
  for (UINT i = 0; i < t->count; ++i)
    if (SameId(t->entries[i].type, type)) visit(t->entries[i]);
}

}  // namespace dev::winsys

using namespace dev::winsys;

HRSRC FindResource(HINSTANCE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  const RESOURCEENTRY* e = FindResourceEntry(hModule, lpName, lpType);
  return e ? reinterpret_cast<HRSRC>(HandleOf(hModule, e)) : nullptr;
}

// The handle already carries its module, so the first argument is ignored. The result is the
// table's own data, not a copy: the cast drops the const, but callers must not write to it or free
// it.
HGLOBAL LoadResource(HINSTANCE, HRSRC hResInfo) {
  auto raw = reinterpret_cast<uintptr_t>(hResInfo);
  // An icon handle would decode to a valid entry, so it is turned away by its tag.
  if ((raw & kIconTag) != 0) return nullptr;
  const RESOURCEENTRY* e = EntryOf(raw);
  return e ? const_cast<void*>(e->data) : nullptr;
}

HICON LoadIcon(HINSTANCE hInstance, LPCWSTR lpIconName) {
  const RESOURCEENTRY* e = FindResourceEntry(hInstance, lpIconName, MAKEINTRESOURCE(RT_GROUP_ICON));
  return e ? reinterpret_cast<HICON>(kIconTag | HandleOf(hInstance, e)) : nullptr;
}

HGDIOBJ GetStockObject(int fnObject) {
  // The one stock object the program uses; any non-empty value names it.
  static int whiteBrush;
  return fnObject == WHITE_BRUSH ? reinterpret_cast<HGDIOBJ>(&whiteBrush) : nullptr;
}
