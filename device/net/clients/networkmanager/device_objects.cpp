/*
 * Turns one GetManagedObjects reply into a table of devices by interface name. A device and the
 * DHCP configuration it points to are separate objects of that reply and may come in either order,
 * so a single forward pass collects both by object path, and they are joined afterwards. A
 * callback that cannot read its entry returns false, and a failed pass gives no table rather than
 * part of one.
 */
#include "device/net/clients/networkmanager/device_objects.h"

#include <string_view>

#include "device/core/trace.h"
#include "device/net/clients/bus_library.h"
#include "device/net/clients/bus_reading.h"
#include "device/net/clients/system_bus.h"

namespace dev::net::networkmanager {
namespace {

constexpr const char* kService = "org.freedesktop.NetworkManager";
constexpr std::string_view kDevice = "org.freedesktop.NetworkManager.Device";
constexpr std::string_view kDhcp4Config = "org.freedesktop.NetworkManager.DHCP4Config";

// What one object's properties told. The interface name stays empty for an object that is no
// device, and Devices leaves such objects out by that.
struct DeviceObject {
  std::string interface;
  std::string dhcp4Config;
  uint32_t state = 0;
};

// One object's interfaces and properties, a{sa{sv}}.
bool ReadObject(const BusLibrary& f, sd_bus_message* m, DeviceObject& device, std::optional<DhcpOptions>& options) {
  return EachEntry(f, m, "sa{sv}", [&] {
    const char* name = nullptr;
    if (f.message_read(m, "s", &name) < 0) return false;
    const std::string_view interface = name;
    return EachEntry(f, m, "sv", [&] {
      const char* property = nullptr;
      if (f.message_read(m, "s", &property) < 0) return false;
      const std::string_view p = property;
      const char* text = nullptr;
      if (interface == kDevice && p == "Interface") {
        if (!ReadVariant(f, m, "s", text)) return false;
        if (text != nullptr) device.interface = text;
        return true;
      }
      if (interface == kDevice && p == "Dhcp4Config") {
        if (!ReadVariant(f, m, "o", text)) return false;
        if (text != nullptr) device.dhcp4Config = text;
        return true;
      }
      if (interface == kDevice && p == "State") return ReadVariant(f, m, "u", device.state);
      // Its options, those with a text value.
      if (interface == kDhcp4Config && p == "Options") {
        // Set before the entries are read, so that a configuration without options gives an empty
        // list and not nothing: the device then still counts as having a DHCP client.
        options.emplace();
        return ReadDictionaryVariant(f, m, "s", [&](std::string_view key, std::string_view value) {
          options->emplace_back(key, value);
        });
      }
      // A value nobody wants must still be consumed, or the next read would begin in the middle of
      // this entry.
      return f.message_skip(m, "v") >= 0;
    });
  });
}

}  // namespace

std::optional<std::map<std::string, Device>> Devices(const BusConnection& bus) {
  if (!bus.HasOwner(kService)) return std::nullopt;
  const auto reply = bus.Call(kService, "/org/freedesktop", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects");
  if (!reply) return std::nullopt;
  const BusLibrary& f = bus.library();
  sd_bus_message* m = reply->get();
  std::map<std::string, DeviceObject> devices;
  std::map<std::string, DhcpOptions> configs;
  const bool read = EachEntry(f, m, "oa{sa{sv}}", [&] {
    const char* path = nullptr;
    if (f.message_read(m, "o", &path) < 0) return false;
    DeviceObject device;
    std::optional<DhcpOptions> options;
    if (!ReadObject(f, m, device, options)) return false;
    if (!device.interface.empty()) devices[path] = device;
    // The options are filed under the configuration's own path, the one a device names in
    // Dhcp4Config.
    if (options) configs[path] = std::move(*options);
    return true;
  });
  if (!read) {
    core::Trace("net: bus: NetworkManager's objects are not as they should be");
    return std::nullopt;
  }
  core::Trace("net: bus: NetworkManager told ", devices.size(), " devices");
  std::map<std::string, Device> out;
  for (const auto& [path, d] : devices) {
    Device& device = out[d.interface];
    device.state = d.state;
    // A device without a configuration names a path that is no key here, and its dhcp4 stays
    // empty.
    if (const auto c = configs.find(d.dhcp4Config); c != configs.end()) device.dhcp4 = c->second;
  }
  return out;
}

}  // namespace dev::net::networkmanager
