/*
 * Looks up a whole table of functions in one library first and fills the slots after, so a failure
 * changes none.
 */
#include "device/core/library_loader.h"

#include <dlfcn.h>

#include <memory>
#include <vector>

namespace dev::core {
namespace {

struct LibraryCloser {
  void operator()(void* library) const { ::dlclose(library); }
};

}  // namespace

bool LoadLibrarySymbols(const char* file, std::initializer_list<LibrarySymbol> table) {
  // RTLD_NOW makes an unresolvable symbol fail here, where false can be returned, not at a later
  // call.
  std::unique_ptr<void, LibraryCloser> library(::dlopen(file, RTLD_NOW | RTLD_LOCAL));
  if (!library) return false;
  std::vector<void*> addresses;
  addresses.reserve(table.size());
  for (const LibrarySymbol& symbol : table) {
    void* address = ::dlsym(library.get(), symbol.name());
    // The unique_ptr closes the library on this return.
    if (address == nullptr) return false;
    addresses.push_back(address);
  }
  size_t next = 0;
  for (const LibrarySymbol& symbol : table) symbol.Fill(addresses[next++]);
  library.release();  // kept open: the slots now point into it
  return true;
}

}  // namespace dev::core
