#include "device/winsys/html_library.h"

#include <dlfcn.h>

#include <optional>

namespace dev::winsys {
namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function& out) {
  out = reinterpret_cast<Function>(::dlsym(library, name));
  return out != nullptr;
}

std::optional<HtmlLibrary> Load() {
  // Never closed: the functions stay valid for every later help file.
  void* library = ::dlopen(kHtmlLibraryFile, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  HtmlLibrary f{};
  decltype(&::xmlInitParser) initParser = nullptr;
  const bool all = Resolve(library, "xmlInitParser", initParser) &&
                   Resolve(library, "htmlReadMemory", f.readMemory) && Resolve(library, "xmlFreeDoc", f.freeDoc);
  if (!all) return std::nullopt;
  initParser();
  return f;
}

}  // namespace

const HtmlLibrary* LoadHtmlLibrary() {
  static const std::optional<HtmlLibrary> library = Load();
  return library ? &*library : nullptr;
}

}  // namespace dev::winsys
