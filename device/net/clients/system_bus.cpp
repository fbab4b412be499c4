#include "device/net/clients/system_bus.h"

#include <unistd.h>

#include "device/core/trace.h"
#include "device/net/clients/bus_library.h"

namespace dev::net {
namespace {

// A busy or hung service must not hold the adapter list up for long.
constexpr uint64_t kCallTimeoutMicroseconds = 2'000'000;

// A call's error, freed through the loaded library.
class Error {
 public:
  explicit Error(const BusLibrary& library) : library_(library) {}
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  ~Error() { library_.error_free(&e_); }
  sd_bus_error* get() { return &e_; }
  // The service's error, or the library's errno.
  std::string Text(int result) const {
    if (e_.name == nullptr) return core::ErrnoText(-result);
    return std::string(e_.name) + (e_.message ? std::string(": ") + e_.message : std::string());
  }

 private:
  const BusLibrary& library_;
  sd_bus_error e_ = SD_BUS_ERROR_NULL;
};

}  // namespace

BusReply::~BusReply() {
  if (m_ != nullptr) library_->message_unref(m_);
}

BusConnection::~BusConnection() { library_.flush_close_unref(bus_); }

std::optional<BusReply> BusConnection::Call(const char* service, const char* path, const char* interface,
                                            const char* member) const {
  Error error(library_);
  sd_bus_message* m = nullptr;
  const int r = library_.call_method(bus_, service, path, interface, member, error.get(), &m, "");
  if (r < 0) {
    if (core::Tracing()) core::Trace("net: bus: ", service, " ", path, " ", interface, ".", member, ": ", error.Text(r));
    return std::nullopt;
  }
  return BusReply(library_, m);
}

bool BusConnection::HasOwner(const char* name) const {
  Error error(library_);
  sd_bus_message* m = nullptr;
  const int r = library_.call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "NameHasOwner", error.get(), &m, "s", name);
  if (r < 0) {
    if (core::Tracing()) core::Trace("net: bus: NameHasOwner ", name, ": ", error.Text(r));
    return false;
  }
  const BusReply reply(library_, m);
  int has = 0;
  if (library_.message_read(m, "b", &has) < 0) return false;
  if (!has) core::Trace("net: bus: ", name, " is not on the bus");
  return has != 0;
}

SystemBus::SystemBus(const SystemRoots& roots)
    : named_(roots.namedSystemBus.has_value()), socket_(roots.run + "/dbus/system_bus_socket") {
  address_ = named_ ? *roots.namedSystemBus : "unix:path=" + socket_;
}

std::unique_ptr<BusConnection> SystemBus::Connect() const {
  // Where the system's socket is missing, neither the library is loaded
  // nor a connection tried.
  if (!named_ && access(socket_.c_str(), F_OK) != 0) {
    core::Trace("net: bus: no system bus at ", socket_);
    return nullptr;
  }
  const BusLibrary* f = LoadBusLibrary();
  if (f == nullptr) {
    core::Trace("net: bus: libsystemd.so.0 cannot be loaded");
    return nullptr;
  }
  sd_bus* bus = nullptr;
  if (const int r = f->new_bus(&bus); r < 0) {
    core::Trace("net: bus: ", core::Errno{-r});
    return nullptr;
  }
  auto connection = std::make_unique<BusConnection>(*f, bus);
  int r = f->set_address(bus, address_.c_str());
  if (r >= 0) r = f->set_bus_client(bus, 1);
  if (r >= 0) r = f->set_method_call_timeout(bus, kCallTimeoutMicroseconds);
  if (r >= 0) r = f->start(bus);
  if (r < 0) {
    core::Trace("net: bus: connecting to ", address_, ": ", core::Errno{-r});
    return nullptr;
  }
  return connection;
}

}  // namespace dev::net
