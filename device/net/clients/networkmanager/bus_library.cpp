/*
 * Binds the sd-bus functions of libsystemd at run time, so that a machine without the library
 * shows as a null pointer to the caller. The table is complete or absent: a single function not
 * found fails the load. The first call does the work and later calls share its outcome, a failure
 * included.
 */
#include "device/net/clients/networkmanager/bus_library.h"

#include <dlfcn.h>

#include <optional>

namespace dev::net::networkmanager {
namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function& out) {
  out = reinterpret_cast<Function>(::dlsym(library, name));
  return out != nullptr;
}

std::optional<BusLibrary> Load() {
  // Never closed: the functions stay valid for every later connection.
  void* library = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  BusLibrary f{};
  // The chain stops at the first name not found and leaves the members after it null, so f may be
  // handed out only when all is true.
  const bool all = Resolve(library, "sd_bus_open_system", f.open_system) &&
                   Resolve(library, "sd_bus_set_method_call_timeout", f.set_method_call_timeout) &&
                   Resolve(library, "sd_bus_flush_close_unref", f.flush_close_unref) &&
                   Resolve(library, "sd_bus_call_method", f.call_method) &&
                   Resolve(library, "sd_bus_error_free", f.error_free) &&
                   Resolve(library, "sd_bus_message_unref", f.message_unref) &&
                   Resolve(library, "sd_bus_message_read", f.message_read) &&
                   Resolve(library, "sd_bus_message_enter_container", f.message_enter_container) &&
                   Resolve(library, "sd_bus_message_exit_container", f.message_exit_container) &&
                   Resolve(library, "sd_bus_message_peek_type", f.message_peek_type) &&
                   Resolve(library, "sd_bus_message_skip", f.message_skip);
  if (!all) return std::nullopt;
  return f;
}

}  // namespace

const BusLibrary* LoadBusLibrary() {
  // Initialised once, even when several threads call at the same moment.
  static const std::optional<BusLibrary> library = Load();
  return library ? &*library : nullptr;
}

}  // namespace dev::net::networkmanager
