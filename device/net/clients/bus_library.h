// libsystemd's bus functions, loaded when first asked for: only a machine
// whose system bus a client may be on needs them, and linking the library
// (and its chain of libraries) would cost every start its loading.
#pragma once

#include <systemd/sd-bus.h>

namespace dev::net {

struct BusLibrary {
  decltype(&::sd_bus_new) new_bus;
  decltype(&::sd_bus_set_address) set_address;
  decltype(&::sd_bus_set_bus_client) set_bus_client;
  decltype(&::sd_bus_start) start;
  decltype(&::sd_bus_is_ready) is_ready;
  decltype(&::sd_bus_process) process;
  decltype(&::sd_bus_get_fd) get_fd;
  decltype(&::sd_bus_get_events) get_events;
  decltype(&::sd_bus_close_unref) close_unref;
  decltype(&::sd_bus_message_new_method_call) message_new_method_call;
  decltype(&::sd_bus_message_append) message_append;
  decltype(&::sd_bus_call_async) call_async;
  decltype(&::sd_bus_slot_unref) slot_unref;
  decltype(&::sd_bus_message_get_error) message_get_error;
  decltype(&::sd_bus_message_ref) message_ref;
  decltype(&::sd_bus_message_unref) message_unref;
  decltype(&::sd_bus_message_read) message_read;
  decltype(&::sd_bus_message_enter_container) message_enter_container;
  decltype(&::sd_bus_message_exit_container) message_exit_container;
  decltype(&::sd_bus_message_peek_type) message_peek_type;
  decltype(&::sd_bus_message_skip) message_skip;
};

// The functions of libsystemd.so.0, loaded on the first call and kept for
// the life of the process; nothing when the library or one of them is
// missing.
const BusLibrary* LoadBusLibrary();

}  // namespace dev::net
