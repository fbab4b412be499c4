#include "device/net/clients/system_bus.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>

#include "device/core/trace.h"
#include "device/core/wait.h"
#include "device/net/clients/bus_library.h"

namespace dev::net {
namespace {

using core::WaitClock;

// A busy or hung bus must not hold the adapter list up for long: each
// exchange with it ends by then, answered or not.
constexpr std::chrono::milliseconds kExchangeLimit{2000};
// How long a bus that left an exchange unanswered is left alone: the
// queries of a start, an adapter chosen and the report, not much more.
constexpr std::chrono::seconds kLeftAlone{30};

struct MessageUnref {
  const BusLibrary* library;
  void operator()(sd_bus_message* m) const { library->message_unref(m); }
};

struct SlotUnref {
  const BusLibrary* library;
  void operator()(sd_bus_slot* s) const { library->slot_unref(s); }
};

std::string ReasonText(int result) {
  if (result == -ETIMEDOUT) return "no answer within " + std::to_string(kExchangeLimit.count()) + " ms";
  return core::ErrnoText(-result);
}

// Lets the library work the connection (write what is queued, read and
// dispatch what came) until done() says so or the deadline passes; the
// library itself would wait as long as its own defaults say. done()
// returns more than 0 when done, a negative errno when it never will be.
// 0 when done, a negative errno otherwise.
template <typename Done>
int Work(const BusLibrary& f, sd_bus* bus, WaitClock::time_point deadline, Done done) {
  for (;;) {
    if (const int d = done(); d != 0) return d > 0 ? 0 : d;
    const int processed = f.process(bus, nullptr);
    if (processed < 0) return processed;
    if (processed > 0) continue;
    const int fd = f.get_fd(bus), events = f.get_events(bus);
    if (fd < 0) return fd;
    if (events < 0) return events;
    pollfd p{fd, static_cast<short>(events), 0};
    if (!core::WaitReady({&p, 1}, deadline)) return WaitClock::now() >= deadline ? -ETIMEDOUT : -EIO;
  }
}

// What a call's answer brings: the reply, or the service's error.
struct Answer {
  explicit Answer(const BusLibrary& f) : library(f) {}
  const BusLibrary& library;
  bool came = false;
  BusAnswer kept;
};

int TakeAnswer(sd_bus_message* m, void* userdata, sd_bus_error*) {
  Answer& a = *static_cast<Answer*>(userdata);
  a.came = true;
  if (const sd_bus_error* e = a.library.message_get_error(m)) {
    a.kept.error = e->name ? e->name : "an error";
    a.kept.message = e->message ? e->message : "";
  } else {
    a.kept.reply.emplace(a.library, a.library.message_ref(m));
  }
  return 1;
}

}  // namespace

BusReply::~BusReply() {
  if (m_ != nullptr) library_->message_unref(m_);
}

// Closed without flushing: a flush waits for a bus that never took us in
// as long as the library's defaults say.
BusConnection::~BusConnection() { library_.close_unref(bus_); }

template <typename Done>
int BusConnection::WorkUntil(WaitClock::time_point deadline, Done done) const {
  const int r = Work(library_, bus_, deadline, done);
  if (r == -ETIMEDOUT) owner_.unanswered_ = WaitClock::now();
  return r;
}

int BusConnection::AwaitReady() const {
  return WorkUntil(WaitClock::now() + kExchangeLimit, [this] { return library_.is_ready(bus_); });
}

BusAnswer BusConnection::Ask(const char* service, const char* path, const char* interface, const char* member,
                             const BusArguments& arguments, std::string_view shown) const {
  const BusLibrary& f = library_;
  const auto deadline = WaitClock::now() + kExchangeLimit;
  sd_bus_message* m = nullptr;
  int r = f.message_new_method_call(bus_, &m, service, path, interface, member);
  const std::unique_ptr<sd_bus_message, MessageUnref> call(m, {&f});
  if (r >= 0 && arguments) r = arguments(f, m);
  // The answer outlives the slot that may still point at it.
  Answer answer(f);
  sd_bus_slot* s = nullptr;
  if (r >= 0)
    r = f.call_async(bus_, &s, m, TakeAnswer, &answer,
                     std::chrono::duration_cast<std::chrono::microseconds>(kExchangeLimit).count());
  const std::unique_ptr<sd_bus_slot, SlotUnref> waiting(s, {&f});
  if (r >= 0) r = WorkUntil(deadline, [&answer] { return answer.came ? 1 : 0; });
  // Our own failure under errno's name (ETIMEDOUT when the bound passed).
  if (r < 0) {
    answer.kept.reply.reset();
    answer.kept.error = core::ErrnoText(-r);
    answer.kept.message = r == -ETIMEDOUT ? ReasonText(r) : "";
  }
  if (!answer.kept.reply && core::Tracing()) {
    const std::string why = r < 0 ? ReasonText(r) : answer.kept.error + (answer.kept.message.empty() ? "" : ": ") +
                                                         answer.kept.message;
    core::Trace("net: bus: ", service, " ", path, " ", interface, ".", member, shown.empty() ? "" : " ", shown, ": ",
                why);
  }
  return std::move(answer.kept);
}

std::optional<BusReply> BusConnection::Call(const char* service, const char* path, const char* interface,
                                            const char* member) const {
  return Ask(service, path, interface, member, {}).reply;
}

bool BusConnection::HasOwner(const char* name) const {
  const auto reply = Ask("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                         [name](const BusLibrary& f, sd_bus_message* m) { return f.message_append(m, "s", name); },
                         name)
                         .reply;
  int has = 0;
  if (!reply || library_.message_read(reply->get(), "b", &has) < 0) return false;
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
  if (unanswered_ && WaitClock::now() < *unanswered_ + kLeftAlone) {
    if (core::Tracing())
      core::Trace("net: bus: ", address_, " not asked: it left an exchange unanswered ",
                  std::chrono::duration_cast<std::chrono::milliseconds>(WaitClock::now() - *unanswered_).count(),
                  " ms ago");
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
  auto connection = std::make_unique<BusConnection>(*f, bus, *this);
  // Started, the connection is only on its way: the library connects and
  // authenticates as it is worked, and says Hello as a bus's client.
  int r = f->set_address(bus, address_.c_str());
  if (r >= 0) r = f->set_bus_client(bus, 1);
  if (r >= 0) r = f->start(bus);
  if (r >= 0) r = connection->AwaitReady();
  if (r < 0) {
    if (core::Tracing()) core::Trace("net: bus: connecting to ", address_, ": ", ReasonText(r));
    return nullptr;
  }
  return connection;
}

}  // namespace dev::net
