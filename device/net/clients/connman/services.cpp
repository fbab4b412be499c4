// ConnMan's services from one Manager.GetServices call, a(oa{sv}).
#include <string_view>

#include "device/core/dotted_quad.h"
#include "device/core/trace.h"
#include "device/net/clients/bus_library.h"
#include "device/net/clients/bus_reading.h"
#include "device/net/clients/connman/connman.h"
#include "device/net/clients/system_bus.h"

namespace dev::net::connman {
namespace {

constexpr const char* kService = "net.connman";

// One service's properties, a{sv}: of its dictionaries only the text
// values are read.
bool ReadProperties(const BusLibrary& f, sd_bus_message* m, Service& service) {
  // Each call of the lambda has to use up the key and the whole variant after it, since the next
  // entry is read from where this one stopped.
  return EachEntry(f, m, "sv", [&] {
    const char* name = nullptr;
    if (f.message_read(m, "s", &name) < 0) return false;
    const std::string_view property = name;
    if (property == "State") {
      const char* state = nullptr;
      if (!ReadVariant(f, m, "s", state)) return false;
      if (state != nullptr) service.state = state;
      return true;
    }
    if (property == "Ethernet")
      return ReadDictionaryVariant(f, m, "s", [&](std::string_view key, std::string_view value) {
        if (key == "Interface") service.interface = value;
      });
    // This branch only ever sets dhcp to true, as the IPv4 one below does, so the order in which
    // the two properties arrive does not matter.
    if (property == "IPv4.Configuration")
      return ReadDictionaryVariant(f, m, "s", [&](std::string_view key, std::string_view value) {
        if (key == "Method" && value == "dhcp") service.dhcp = true;
      });
    if (property == "IPv4") {
      // An address counts as leased only while the method is DHCP (not a
      // link-local one ConnMan fell back to).
      bool leased = false;
      std::optional<uint32_t> address;
      // Method and Address may come in either order, so both are gathered first and judged only
      // after the dictionary ends. With Method "auto" the address is dropped; with "dhcp" and no
      // readable address, dhcp is true and leased stays empty.
      const bool ok = ReadDictionaryVariant(f, m, "s", [&](std::string_view key, std::string_view value) {
        if (key == "Method") leased = value == "dhcp";
        if (key == "Address") address = core::ParseIPv4(value);
      });
      if (leased) {
        service.dhcp = true;
        service.leased = address;
      }
      return ok;
    }
    // A property of no interest still has its value in the message; skipping it brings the reading
    // to the next key.
    return f.message_skip(m, "v") >= 0;
  });
}

}  // namespace

std::optional<std::vector<Service>> Services(const BusConnection& bus) {
  if (!bus.HasOwner(kService)) return std::nullopt;
  const auto reply = bus.Call(kService, "/", "net.connman.Manager", "GetServices");
  if (!reply) return std::nullopt;
  const BusLibrary& f = bus.library();
  // Borrowed from reply, which must outlive the loop; the path read below is copied into the
  // service for the same reason.
  sd_bus_message* m = reply->get();
  std::vector<Service> services;
  bool read = f.message_enter_container(m, 'a', "(oa{sv})") >= 0;
  while (read) {
    const int r = f.message_enter_container(m, 'r', "oa{sv}");
    // Zero means the array has no more entries, and the list is good once the array is left; a
    // negative result is an error and leaves read false.
    if (r <= 0) {
      read = r == 0 && f.message_exit_container(m) >= 0;
      break;
    }
    const char* path = nullptr;
    Service service;
    // The steps follow the message's layout and stop at the first that fails. A half-read service
    // is still added, but the list is then thrown away below.
    read = f.message_read(m, "o", &path) >= 0 && ReadProperties(f, m, service) && f.message_exit_container(m) >= 0;
    service.path = path ? path : "";
    services.push_back(std::move(service));
  }
  if (!read) {
    core::Trace("net: bus: ConnMan's services are not as they should be");
    return std::nullopt;
  }
  core::Trace("net: bus: ConnMan told ", services.size(), " services");
  return services;
}

}  // namespace dev::net::connman
