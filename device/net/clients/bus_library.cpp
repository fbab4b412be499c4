/*
 * Loads libsystemd's bus functions at run time into one table of function pointers, which every
 * caller then shares. The first call of LoadBusLibrary does the loading, and later calls return
 * the same result.
 */
#include "device/net/clients/bus_library.h"

#include <optional>

#include "device/core/library_loader.h"

namespace dev::net {
namespace {

std::optional<BusLibrary> Load() {
  BusLibrary f{};
  // Each symbol is paired with the field that receives it, so a new function needs both a field in
  // BusLibrary and an entry here. The table is handed out only when the whole load succeeds, so
  // callers need not test single pointers.
  if (!core::LoadLibrarySymbols("libsystemd.so.0", {{"sd_bus_new", f.new_bus},
                                                    {"sd_bus_set_address", f.set_address},
                                                    {"sd_bus_set_bus_client", f.set_bus_client},
                                                    {"sd_bus_start", f.start},
                                                    {"sd_bus_is_ready", f.is_ready},
                                                    {"sd_bus_process", f.process},
                                                    {"sd_bus_get_fd", f.get_fd},
                                                    {"sd_bus_get_events", f.get_events},
                                                    {"sd_bus_close_unref", f.close_unref},
                                                    {"sd_bus_message_new_method_call", f.message_new_method_call},
                                                    {"sd_bus_message_append", f.message_append},
                                                    {"sd_bus_call_async", f.call_async},
                                                    {"sd_bus_slot_unref", f.slot_unref},
                                                    {"sd_bus_message_get_error", f.message_get_error},
                                                    {"sd_bus_message_ref", f.message_ref},
                                                    {"sd_bus_message_unref", f.message_unref},
                                                    {"sd_bus_message_read", f.message_read},
                                                    {"sd_bus_message_enter_container", f.message_enter_container},
                                                    {"sd_bus_message_exit_container", f.message_exit_container},
                                                    {"sd_bus_message_peek_type", f.message_peek_type},
                                                    {"sd_bus_message_skip", f.message_skip}}))
    return std::nullopt;
  return f;
}

}  // namespace

const BusLibrary* LoadBusLibrary() {
  // A static local is initialised once, even when several threads arrive together. A failed load
  // is kept as well and is not tried again in this process.
  static const std::optional<BusLibrary> library = Load();
  // The pointer leads into the static object, so the caller must not free it, and must test it for
  // null before use.
  return library ? &*library : nullptr;
}

}  // namespace dev::net
