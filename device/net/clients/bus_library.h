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
  decltype(&::sd_bus_set_method_call_timeout) set_method_call_timeout;
  decltype(&::sd_bus_flush_close_unref) flush_close_unref;
  decltype(&::sd_bus_call_method) call_method;
  decltype(&::sd_bus_error_free) error_free;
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
