// systemd-networkd's own account of a link on its bus: Link.Describe(),
// JSON that any user may ask for.
#include <sys/socket.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "device/net/clients/networkd/networkd.h"

namespace dev::net::networkd {

std::string LinkPath(uint32_t index) {
  // The bus's escape of a label's leading digit: "_3" and the digit.
  const std::string digits = std::to_string(index);
  return "/org/freedesktop/network1/link/_3" + digits;
}

std::optional<int64_t> ValidLifetimeEnd(std::string_view describe, uint32_t address) {
  using Json = nlohmann::json;
  const Json link = Json::parse(describe.begin(), describe.end(), nullptr, false);
  if (!link.is_object()) return std::nullopt;
  const auto addresses = link.find("Addresses");
  if (addresses == link.end() || !addresses->is_array()) return std::nullopt;
  const auto* octets = reinterpret_cast<const unsigned char*>(&address);
  const Json wanted = {octets[0], octets[1], octets[2], octets[3]};
  for (const Json& a : *addresses) {
    if (!a.is_object()) continue;
    const auto family = a.find("Family"), at = a.find("Address");
    if (family == a.end() || *family != AF_INET || at == a.end() || *at != wanted) continue;
    // networkd 252 writes "Usec", later ones "USec"; a lifetime that lasts
    // forever it leaves out.
    for (const char* key : {"ValidLifetimeUSec", "ValidLifetimeUsec"}) {
      const auto ends = a.find(key);
      if (ends != a.end() && ends->is_number_unsigned() &&
          ends->get<uint64_t>() <= uint64_t{std::numeric_limits<int64_t>::max()})
        return static_cast<int64_t>(ends->get<uint64_t>());
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace dev::net::networkd
