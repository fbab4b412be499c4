/*
 * Takes a device down or brings it up by interface name. Both requests first have the manager turn
 * the name into the device's object path, and return that step's failure when there is none.
 * Disconnect then calls the device's own object, while Connect calls the manager with the path as
 * an argument. The path is asked for anew each time and not kept.
 */
#include "device/net/clients/networkmanager/device_requests.h"

#include <optional>

#include "device/net/clients/bus_library.h"
#include "device/net/clients/system_bus.h"

namespace dev::net::networkmanager {
namespace {

constexpr const char* kService = "org.freedesktop.NetworkManager";
constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
constexpr const char* kManager = "org.freedesktop.NetworkManager";

// The device's object, or why there is none.
struct DevicePath {
  std::optional<std::string> path;
  // Has a meaning only while path is empty.
  RequestResult failure = RequestResult::kFailed;
};

DevicePath DeviceOf(const BusConnection& bus, const std::string& interface) {
  const BusAnswer answer =
      bus.Ask(kService, kManagerPath, kManager, "GetDeviceByIpIface",
              [&](const BusLibrary& f, sd_bus_message* m) { return f.message_append(m, "s", interface.c_str()); });
  if (!answer.reply) return {std::nullopt, ResultOf(answer)};
  const char* path = nullptr;
  if (bus.library().message_read(answer.reply->get(), "o", &path) < 0 || path == nullptr)
    return {std::nullopt, {RequestResult::kFailed, "GetDeviceByIpIface answered no object"}};
  // The text read points into the reply message, so it is copied before the answer goes out of
  // scope.
  return {std::string(path), RequestResult::kAsked};
}

}  // namespace

RequestResult Disconnect(const BusConnection& bus, const std::string& interface) {
  const DevicePath device = DeviceOf(bus, interface);
  if (!device.path) return device.failure;
  return ResultOf(bus.Ask(kService, device.path->c_str(), "org.freedesktop.NetworkManager.Device", "Disconnect", {}));
}

RequestResult Connect(const BusConnection& bus, const std::string& interface) {
  const DevicePath device = DeviceOf(bus, interface);
  if (!device.path) return device.failure;
  return ResultOf(bus.Ask(kService, kManagerPath, kManager, "ActivateConnection",
                          [&](const BusLibrary& f, sd_bus_message* m) {
                            // The path / stands for none given: the first leaves the choice of
                            // connection to NetworkManager, the last names no specific object.
                            return f.message_append(m, "ooo", "/", device.path->c_str(), "/");
                          }));
}

}  // namespace dev::net::networkmanager
