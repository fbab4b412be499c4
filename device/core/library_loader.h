// A library loaded when first needed rather than linked, for what only some
// runs need (the help viewer's HTML parser, NetworkManager's bus): linking
// it, with the libraries it brings along, would cost every start its
// loading. Its functions are looked up from a table, all or nothing.
#pragma once

#include <initializer_list>
#include <type_traits>

namespace dev::core {

// One function of the library: its name, and the slot of its own type that
// its address goes to.
class LibrarySymbol {
 public:
  template <typename Function>
    requires std::is_function_v<Function>
  LibrarySymbol(const char* name, Function*& slot)
      : name_(name), slot_(&slot), fill_([](void* slot, void* address) {
          *static_cast<Function**>(slot) = reinterpret_cast<Function*>(address);
        }) {}

  const char* name() const { return name_; }
  void Fill(void* address) const { fill_(slot_, address); }

 private:
  const char* name_;
  void* slot_;
  void (*fill_)(void* slot, void* address);
};

// Opens the library (a file name as the dynamic loader finds it, e.g.
// "libxml2.so.2") and fills the slot of every function of the table. False,
// with every slot as it was, when the library or any function is missing.
// A library that loaded is never closed: its functions stay valid for the
// life of the process. Callers load once and keep what they got.
bool LoadLibrarySymbols(const char* file, std::initializer_list<LibrarySymbol> table);

}  // namespace dev::core
