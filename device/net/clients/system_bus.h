// The system bus, which clients such as NetworkManager answer on: reached
// at the address the roots give (a bus named for this process, or the
// system's socket under run), through libsystemd loaded when first needed.
// Each lookup opens a connection of its own and closes it when done, so
// that nothing waits on the bus between queries. Every exchange with the
// bus (connecting and authenticating with its Hello, and each call) ends
// within a bound of its own, waited for as every wait of the device is: a
// bus that takes connections and never answers costs a query that bound,
// never the library's own minutes; and once one went unanswered, the bus
// is left alone for a while, so that the queries of one look at the screen
// do not each wait for it again.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "device/net/system_roots.h"

struct sd_bus;
struct sd_bus_message;

namespace dev::net {

struct BusLibrary;
class SystemBus;

// A method's reply, released through the loaded library.
class BusReply {
 public:
  BusReply(const BusLibrary& library, sd_bus_message* m) : library_(&library), m_(m) {}
  BusReply(BusReply&& other) noexcept : library_(other.library_), m_(other.m_) { other.m_ = nullptr; }
  BusReply& operator=(BusReply&&) = delete;
  ~BusReply();
  sd_bus_message* get() const { return m_; }

 private:
  const BusLibrary* library_;
  sd_bus_message* m_;
};

// What a method call came to: the reply, or the service's error.
struct BusAnswer {
  std::optional<BusReply> reply;
  // The error's name ("org.freedesktop.DBus.Error.AccessDenied"), or our
  // own failure as errno's text ("ETIMEDOUT (...)": no answer in time).
  std::string error;
  std::string message;  // the service's words with it
};

// Appends a call's arguments to its message (sd_bus_message_append through
// the loaded library); a negative errno when it cannot.
using BusArguments = std::function<int(const BusLibrary& library, sd_bus_message* call)>;

class BusConnection {
 public:
  BusConnection(const BusLibrary& library, sd_bus* bus, const SystemBus& owner)
      : library_(library), bus_(bus), owner_(owner) {}
  BusConnection(const BusConnection&) = delete;
  BusConnection& operator=(const BusConnection&) = delete;
  ~BusConnection();

  // Whether a service of that name is on the bus.
  bool HasOwner(const char* name) const;
  // A method call without arguments; nothing when it fails or is not
  // answered in time (the reason goes to the trace).
  std::optional<BusReply> Call(const char* service, const char* path, const char* interface,
                               const char* member) const;
  // A method call (its arguments appended unless empty), its error kept
  // for the caller (and the trace, which shows the arguments as given):
  // a request the service may refuse. Within the same bound as every
  // exchange.
  BusAnswer Ask(const char* service, const char* path, const char* interface, const char* member,
                const BusArguments& arguments, std::string_view shown = {}) const;
  const BusLibrary& library() const { return library_; }

 private:
  friend class SystemBus;

  // Until the bus has taken us in (authentication and Hello answered);
  // 0 once it has, a negative errno when it ends or the bound passes.
  int AwaitReady() const;
  // Works the connection until done() or the bound, noting an exchange
  // left unanswered with the bus.
  template <typename Done>
  int WorkUntil(std::chrono::steady_clock::time_point deadline, Done done) const;
  const BusLibrary& library_;
  sd_bus* bus_;
  const SystemBus& owner_;
};

class SystemBus {
 public:
  explicit SystemBus(const SystemRoots& roots);

  // Whether the bus was named for this process rather than found at the
  // system's socket.
  bool Named() const { return named_; }
  // A connection the bus has taken in, or nothing when there is no bus
  // there, it does not take us in within the bound, it left an exchange
  // unanswered a moment ago, or libsystemd cannot be loaded.
  std::unique_ptr<BusConnection> Connect() const;

 private:
  friend class BusConnection;

  bool named_;
  // When an exchange with the bus last went unanswered.
  mutable std::optional<std::chrono::steady_clock::time_point> unanswered_;
  std::string address_;
  std::string socket_;  // the system's socket, looked for before a connection is tried
};

}  // namespace dev::net
