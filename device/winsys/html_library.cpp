/*
 * Loads the HTML parser library at run time and hands out its functions, or null if the library or
 * a symbol cannot be had.
 */
#include "device/winsys/html_library.h"

#include <optional>

#include "device/core/library_loader.h"

namespace dev::winsys {
namespace {

std::optional<HtmlLibrary> Load() {
  HtmlLibrary f{};
  decltype(&::xmlInitParser) initParser = nullptr;
  if (!core::LoadLibrarySymbols(kHtmlLibraryFile, {{"xmlInitParser", initParser},
                                                   {"htmlReadMemory", f.readMemory},
                                                   {"xmlFreeDoc", f.freeDoc}}))
    return std::nullopt;
  // Runs only after every symbol was found, since the pointer is null until then.
  initParser();
  return f;
}

}  // namespace

const HtmlLibrary* LoadHtmlLibrary() {
  // A failed load is kept too, so later calls return null without trying again.
  static const std::optional<HtmlLibrary> library = Load();
  return library ? &*library : nullptr;
}

}  // namespace dev::winsys
