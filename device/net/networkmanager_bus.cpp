#include "device/net/networkmanager_bus.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdlib>

#include <string>

namespace dev::net {
namespace {

constexpr const char* kService = "org.freedesktop.NetworkManager";
constexpr const char* kPath = "/org/freedesktop/NetworkManager";
// A busy or hung service must not hold the adapter list up for long.
constexpr uint64_t kCallTimeoutMicroseconds = 2'000'000;

struct MessageUnref {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

struct ErrorFree {
  sd_bus_error e = SD_BUS_ERROR_NULL;
  ~ErrorFree() { sd_bus_error_free(&e); }
};

// An object-path property of an object.
std::optional<std::string> PathProperty(sd_bus* bus, const std::string& path, const char* iface, const char* name) {
  ErrorFree error;
  sd_bus_message* m = nullptr;
  if (sd_bus_get_property(bus, kService, path.c_str(), iface, name, &error.e, &m, "o") < 0) return std::nullopt;
  Message reply(m);
  const char* p = nullptr;
  if (sd_bus_message_read(m, "o", &p) < 0 || p == nullptr) return std::nullopt;
  return std::string(p);
}

}  // namespace

std::unique_ptr<NetworkManagerBus> NetworkManagerBus::Connect() {
  // Without a bus address of its own the system bus is at its well-known
  // socket; where that is missing, there is nothing to connect to.
  if (getenv("DBUS_SYSTEM_BUS_ADDRESS") == nullptr && access("/run/dbus/system_bus_socket", F_OK) != 0)
    return nullptr;
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return nullptr;
  sd_bus_set_method_call_timeout(bus, kCallTimeoutMicroseconds);
  std::unique_ptr<NetworkManagerBus> out(new NetworkManagerBus(bus));
  ErrorFree error;
  sd_bus_message* m = nullptr;
  if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", &error.e, &m, "s", kService) < 0)
    return nullptr;
  Message reply(m);
  int has = 0;
  if (sd_bus_message_read(m, "b", &has) < 0 || !has) return nullptr;
  return out;
}

NetworkManagerBus::~NetworkManagerBus() { sd_bus_flush_close_unref(bus_); }

std::optional<DhcpOptions> NetworkManagerBus::Dhcp4Options(std::string_view interface) const {
  ErrorFree error;
  sd_bus_message* m = nullptr;
  const std::string name(interface);
  if (sd_bus_call_method(bus_, kService, kPath, kService, "GetDeviceByIpIface", &error.e, &m, "s", name.c_str()) < 0)
    return std::nullopt;
  Message reply(m);
  const char* device = nullptr;
  if (sd_bus_message_read(m, "o", &device) < 0 || device == nullptr) return std::nullopt;
  const auto config = PathProperty(bus_, device, "org.freedesktop.NetworkManager.Device", "Dhcp4Config");
  if (!config || *config == "/") return std::nullopt;

  sd_bus_message* o = nullptr;
  ErrorFree optionsError;
  if (sd_bus_get_property(bus_, kService, config->c_str(), "org.freedesktop.NetworkManager.DHCP4Config", "Options",
                          &optionsError.e, &o, "a{sv}") < 0)
    return std::nullopt;
  Message options(o);
  DhcpOptions out;
  if (sd_bus_message_enter_container(o, 'a', "{sv}") < 0) return std::nullopt;
  while (sd_bus_message_enter_container(o, 'e', "sv") > 0) {
    const char* key = nullptr;
    if (sd_bus_message_read(o, "s", &key) < 0) return std::nullopt;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(o, nullptr, &contents) < 0) return std::nullopt;
    if (contents != nullptr && std::string_view(contents) == "s") {
      const char* value = nullptr;
      if (sd_bus_message_read(o, "v", "s", &value) < 0) return std::nullopt;
      out.emplace_back(key, value);
    } else if (sd_bus_message_skip(o, "v") < 0) {
      return std::nullopt;
    }
    if (sd_bus_message_exit_container(o) < 0) return std::nullopt;
  }
  return out;
}

}  // namespace dev::net
