/*
 * Asks NetworkManager over the system bus for the DHCPv4 options of a network interface. Connect
 * hands out an object only once the bus confirms that the service is running; Dhcp4Options then
 * goes from interface name to device, to its DHCP configuration, to the options there. The sd-bus
 * functions are called through the loaded library's table, and a missing service or a failed call
 * gives an empty result.
 */
#include "device/net/networkmanager_bus.h"

#include <unistd.h>

#include <cstdlib>

#include <string>

#include "device/net/bus_library.h"

namespace dev::net {
namespace {

constexpr const char* kService = "org.freedesktop.NetworkManager";
constexpr const char* kPath = "/org/freedesktop/NetworkManager";
// A busy or hung service must not hold the adapter list up for long.
constexpr uint64_t kCallTimeoutMicroseconds = 2'000'000;

// A reply, released through the loaded library.
class Reply {
 public:
  // Takes over the caller's reference to m. Strings read from a message point into it, so they
  // must be used or copied while its Reply lives.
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
  // sd-bus wants an error initialised to null before a call may fill it; freeing one that was
  // never filled does nothing.
  sd_bus_error e_ = SD_BUS_ERROR_NULL;
};

// An object-path property of an object.
std::optional<std::string> PathProperty(const BusLibrary& f, sd_bus* bus, const std::string& path, const char* iface,
                                        const char* name) {
  Error error(f);
  sd_bus_message* m = nullptr;
  if (f.get_property(bus, kService, path.c_str(), iface, name, error.get(), &m, "o") < 0) return std::nullopt;
  Reply reply(f, m);
  const char* p = nullptr;
  if (f.message_read(m, "o", &p) < 0 || p == nullptr) return std::nullopt;
  return std::string(p);
}

// NetworkManager can be reached only on a bus named for this process, or
// on the system bus at its well-known socket while NetworkManager has its
// run-time directory; elsewhere neither the bus library is loaded nor a
// connection tried.
bool NetworkManagerMayBeThere() {
  // Being set is enough here: the value is left for the library to interpret.
  if (getenv("DBUS_SYSTEM_BUS_ADDRESS") != nullptr) return true;
  return access("/run/dbus/system_bus_socket", F_OK) == 0 && access("/run/NetworkManager", F_OK) == 0;
}

}  // namespace

std::unique_ptr<NetworkManagerBus> NetworkManagerBus::Connect() {
  if (!NetworkManagerMayBeThere()) return nullptr;
  const BusLibrary* f = LoadBusLibrary();
  if (f == nullptr) return nullptr;
  sd_bus* bus = nullptr;
  if (f->open_system(&bus) < 0) return nullptr;
  f->set_method_call_timeout(bus, kCallTimeoutMicroseconds);
  // From here the destructor closes the connection on every early return. As out is declared
  // before error and reply, those are released first, while the bus is still open.
  std::unique_ptr<NetworkManagerBus> out(new NetworkManagerBus(*f, bus));
  Error error(*f);
  sd_bus_message* m = nullptr;
  // The question goes to the bus daemon itself, which answers without starting the service.
  if (f->call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                     error.get(), &m, "s", kService) < 0)
    return nullptr;
  Reply reply(*f, m);
  // sd-bus stores a boolean as an int, so a bool here would be overrun.
  int has = 0;
  if (f->message_read(m, "b", &has) < 0 || !has) return nullptr;
  return out;
}

NetworkManagerBus::~NetworkManagerBus() { f_.flush_close_unref(bus_); }

// Makes up to three calls in turn, each with its own time limit, so a hung service can cost about
// six seconds at worst.
std::optional<DhcpOptions> NetworkManagerBus::Dhcp4Options(std::string_view interface) const {
  Error error(f_);
  sd_bus_message* m = nullptr;
  // The view need not end in a null character, which the bus call requires.
  const std::string name(interface);
  if (f_.call_method(bus_, kService, kPath, kService, "GetDeviceByIpIface", error.get(), &m, "s", name.c_str()) < 0)
    return std::nullopt;
  Reply reply(f_, m);
  const char* device = nullptr;
  if (f_.message_read(m, "o", &device) < 0 || device == nullptr) return std::nullopt;
  const auto config = PathProperty(f_, bus_, device, "org.freedesktop.NetworkManager.Device", "Dhcp4Config");
  // The path "/" stands for no object: the device has no DHCPv4 configuration.
  if (!config || *config == "/") return std::nullopt;

  sd_bus_message* o = nullptr;
  Error optionsError(f_);
  if (f_.get_property(bus_, kService, config->c_str(), "org.freedesktop.NetworkManager.DHCP4Config", "Options",
                      optionsError.get(), &o, "a{sv}") < 0)
    return std::nullopt;
  Reply options(f_, o);
  DhcpOptions out;
  if (f_.message_enter_container(o, 'a', "{sv}") < 0) return std::nullopt;
  // Each round must consume both key and value and then leave the entry, or the next enter would
  // not stand at an entry's start.
  while (f_.message_enter_container(o, 'e', "sv") > 0) {
    const char* key = nullptr;
    if (f_.message_read(o, "s", &key) < 0) return std::nullopt;
    const char* contents = nullptr;
    if (f_.message_peek_type(o, nullptr, &contents) < 0) return std::nullopt;
    // Only values holding a string are kept; a variant of another type is stepped over with its
    // key dropped, and the walk goes on.
    if (contents != nullptr && std::string_view(contents) == "s") {
      const char* value = nullptr;
      if (f_.message_read(o, "v", "s", &value) < 0) return std::nullopt;
      out.emplace_back(key, value);
    } else if (f_.message_skip(o, "v") < 0) {
      return std::nullopt;
    }
    if (f_.message_exit_container(o) < 0) return std::nullopt;
  }
  return out;
}

}  // namespace dev::net
