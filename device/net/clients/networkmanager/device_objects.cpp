#include "device/net/clients/networkmanager/bus.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "device/net/clients/networkmanager/bus_library.h"

namespace dev::net::networkmanager {
namespace {

constexpr const char* kService = "org.freedesktop.NetworkManager";
constexpr std::string_view kDevice = "org.freedesktop.NetworkManager.Device";
constexpr std::string_view kDhcp4Config = "org.freedesktop.NetworkManager.DHCP4Config";
// A busy or hung service must not hold the adapter list up for long.
constexpr uint64_t kCallTimeoutMicroseconds = 2'000'000;

// A reply, released through the loaded library.
class Reply {
 public:
  Reply(const BusLibrary& library, sd_bus_message* m) : library_(library), m_(m) {}
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply() { library_.message_unref(m_); }

 private:
  const BusLibrary& library_;
  sd_bus_message* m_;
};

// A call's error, freed through the loaded library.
class Error {
 public:
  explicit Error(const BusLibrary& library) : library_(library) {}
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  ~Error() { library_.error_free(&e_); }
  sd_bus_error* get() { return &e_; }

 private:
  const BusLibrary& library_;
  sd_bus_error e_ = SD_BUS_ERROR_NULL;
};

// NetworkManager can be reached only on a bus named for this process, or
// on the system bus at its well-known socket while NetworkManager has its
// run-time directory; elsewhere neither the bus library is loaded nor a
// connection tried.
bool NetworkManagerMayBeThere() {
  if (getenv("DBUS_SYSTEM_BUS_ADDRESS") != nullptr) return true;
  return access("/run/dbus/system_bus_socket", F_OK) == 0 && access("/run/NetworkManager", F_OK) == 0;
}

// Reads a message's a{..} container entry by entry: fn is called inside
// each entry and must read all of it.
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

// Options a{sv}: the ones with a text value.
bool ReadOptions(const BusLibrary& f, sd_bus_message* m, DhcpOptions& out) {
  return EachEntry(f, m, "sv", [&] {
    const char* key = nullptr;
    const char* value = nullptr;
    if (f.message_read(m, "s", &key) < 0 || !ReadVariant(f, m, "s", value)) return false;
    if (value != nullptr) out.emplace_back(key, value);
    return true;
  });
}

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
      if (interface == kDhcp4Config && p == "Options") {
        options.emplace();
        return f.message_enter_container(m, 'v', "a{sv}") >= 0 && ReadOptions(f, m, *options) &&
               f.message_exit_container(m) >= 0;
      }
      return f.message_skip(m, "v") >= 0;
    });
  });
}

}  // namespace

std::unique_ptr<NetworkManagerBus> NetworkManagerBus::Connect() {
  if (!NetworkManagerMayBeThere()) return nullptr;
  const BusLibrary* f = LoadBusLibrary();
  if (f == nullptr) return nullptr;
  sd_bus* bus = nullptr;
  if (f->open_system(&bus) < 0) return nullptr;
  f->set_method_call_timeout(bus, kCallTimeoutMicroseconds);
  std::unique_ptr<NetworkManagerBus> out(new NetworkManagerBus(*f, bus));
  Error error(*f);
  sd_bus_message* m = nullptr;
  if (f->call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                     error.get(), &m, "s", kService) < 0)
    return nullptr;
  Reply reply(*f, m);
  int has = 0;
  if (f->message_read(m, "b", &has) < 0 || !has) return nullptr;
  return out;
}

NetworkManagerBus::~NetworkManagerBus() { f_.flush_close_unref(bus_); }

std::optional<std::map<std::string, Device>> NetworkManagerBus::Devices() const {
  Error error(f_);
  sd_bus_message* m = nullptr;
  if (f_.call_method(bus_, kService, "/org/freedesktop", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
                     error.get(), &m, "") < 0)
    return std::nullopt;
  Reply reply(f_, m);
  std::map<std::string, DeviceObject> devices;
  std::map<std::string, DhcpOptions> configs;
  const bool read = EachEntry(f_, m, "oa{sa{sv}}", [&] {
    const char* path = nullptr;
    if (f_.message_read(m, "o", &path) < 0) return false;
    DeviceObject device;
    std::optional<DhcpOptions> options;
    if (!ReadObject(f_, m, device, options)) return false;
    if (!device.interface.empty()) devices[path] = device;
    if (options) configs[path] = std::move(*options);
    return true;
  });
  if (!read) return std::nullopt;
  std::map<std::string, Device> out;
  for (const auto& [path, d] : devices) {
    Device& device = out[d.interface];
    device.state = d.state;
    if (const auto c = configs.find(d.dhcp4Config); c != configs.end()) device.dhcp4 = c->second;
  }
  return out;
}

}  // namespace dev::net::networkmanager
