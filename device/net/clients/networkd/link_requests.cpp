/*
 * Asks networkd's manager object for two things over a connection the caller has opened: the
 * network namespace it serves, and a renewal by link index. RenewLink does not check the namespace
 * itself, so ServesOurNamespace has to have answered kAsked first, or the index may name another
 * link.
 */
#include "device/net/clients/networkd/link_requests.h"

#include <cstdint>
#include <string>

#include "device/core/namespaces.h"
#include "device/net/clients/bus_library.h"
#include "device/net/clients/system_bus.h"

namespace dev::net::networkd {
namespace {

constexpr const char* kService = "org.freedesktop.network1";
constexpr const char* kManagerPath = "/org/freedesktop/network1";
constexpr const char* kManager = "org.freedesktop.network1.Manager";

}  // namespace

RequestResult ServesOurNamespace(const BusConnection& bus) {
  const BusAnswer answer = bus.Ask(
      kService, kManagerPath, "org.freedesktop.DBus.Properties", "Get",
      [](const BusLibrary& f, sd_bus_message* m) { return f.message_append(m, "ss", kManager, "NamespaceId"); });
  if (!answer.reply) return ResultOf(answer);
  uint64_t id = 0;
  if (bus.library().message_read(answer.reply->get(), "v", "t", &id) < 0)
    return {RequestResult::kFailed, "networkd's NamespaceId is no number"};
  const auto ours = core::OwnNamespace("net");
  // When this process's own namespace cannot be read, that counts as a mismatch too.
  if (!ours || ours->inode != id)
    return {RequestResult::kNotSupported, "networkd serves network namespace " + std::to_string(id) + ", not ours"};
  return RequestResult::kAsked;
}

RequestResult RenewLink(const BusConnection& bus, uint32_t index) {
  return ResultOf(bus.Ask(kService, kManagerPath, kManager, "RenewLink", [&](const BusLibrary& f, sd_bus_message* m) {
    // The format "i" takes a signed 32-bit argument, hence the cast.
    return f.message_append(m, "i", static_cast<int32_t>(index));
  }));
}

}  // namespace dev::net::networkd
