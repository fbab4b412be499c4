// Reading a bus reply's containers, for every client on the bus: the
// message is read in place through the loaded library (bus_library.h).
#pragma once

#include <string>
#include <string_view>

#include "device/net/clients/bus_library.h"

namespace dev::net {

// Reads an a{..} container entry by entry: fn is called inside each entry
// and must read all of it.
template <typename Fn>
bool EachEntry(const BusLibrary& f, sd_bus_message* m, const char* entry, Fn fn) {
  const std::string array = std::string("{") + entry + "}";
  if (f.message_enter_container(m, 'a', array.c_str()) < 0) return false;
  for (;;) {
    const int r = f.message_enter_container(m, 'e', entry);
    if (r < 0) return false;
    if (r == 0) break;
    if (!fn() || f.message_exit_container(m) < 0) return false;
  }
  return f.message_exit_container(m) >= 0;
}

// A variant's value of one basic type, or the variant skipped.
template <typename Value>
bool ReadVariant(const BusLibrary& f, sd_bus_message* m, const char* type, Value& out) {
  const char* contents = nullptr;
  if (f.message_peek_type(m, nullptr, &contents) < 0) return false;
  if (contents == nullptr || std::string_view(contents) != type) return f.message_skip(m, "v") >= 0;
  return f.message_read(m, "v", type, &out) >= 0;
}

// A variant's a{sv} whose values of one basic type are kept by fn(key,
// value); values of other types are skipped. A variant of another type is
// skipped whole.
template <typename Fn>
bool ReadDictionaryVariant(const BusLibrary& f, sd_bus_message* m, const char* type, Fn fn) {
  const char* contents = nullptr;
  if (f.message_peek_type(m, nullptr, &contents) < 0) return false;
  if (contents == nullptr || std::string_view(contents) != "a{sv}") return f.message_skip(m, "v") >= 0;
  if (f.message_enter_container(m, 'v', "a{sv}") < 0) return false;
  const bool read = EachEntry(f, m, "sv", [&] {
    const char* key = nullptr;
    const char* value = nullptr;
    if (f.message_read(m, "s", &key) < 0 || !ReadVariant(f, m, type, value)) return false;
    if (value != nullptr) fn(std::string_view(key), std::string_view(value));
    return true;
  });
  return read && f.message_exit_container(m) >= 0;
}

}  // namespace dev::net
