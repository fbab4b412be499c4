/*
 * Turns network adapters into an indented JSON array that ends in a newline. CurrentAdaptersJson
 * fetches the adapters and passes them to AdaptersJson, which builds one object each through
 * AdapterObject and serialises the finished list. The ordered JSON type writes keys in the order
 * they are first assigned, so moving an assignment changes the output. A missing single value
 * becomes null and a missing list an empty array, so the keys stay the same for each adapter.
 */
#include "device/term/adapter_json.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "device/net/current_adapters.h"
#include "device/net/clients/client.h"
#include "device/net/dotted_quad.h"

namespace dev::term {
namespace {

using Json = nlohmann::ordered_json;

std::string Dotted(uint32_t networkOrder) { return std::string(net::DottedQuad(networkOrder).view()); }

Json DottedOrNull(uint32_t networkOrder) { return networkOrder ? Json(Dotted(networkOrder)) : Json(); }

std::string Mask(uint8_t prefix) { return Dotted(net::PrefixMask(prefix)); }

std::string HardwareAddress(const net::Link& link) {
  std::string out;
  // The second limit cuts a hardwareLength larger than the array.
  for (size_t i = 0; i < link.hardwareLength && i < link.hardware.size(); ++i) {
    char part[4];
    // A colon, two digits and the terminator fill part exactly; bytes 0, 26 and 255 give
    // "00:1a:ff".
    std::snprintf(part, sizeof part, "%s%02x", i ? ":" : "", link.hardware[i]);
    out += part;
  }
  return out;
}

// ISO 8601 in UTC, to the second; null for a time no calendar holds.
Json UtcText(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  char text[32];
  // gmtime_r returns null when the year does not fit its field, and strftime returns 0 when the
  // text does not fit.
  if (!gmtime_r(&t, &tm) || !std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm)) return Json();
  return text;
}

Json AdapterObject(const net::Adapter& a) {
  Json addresses = Json::array();
  for (const net::Address& address : a.addresses)
    addresses.push_back({{"address", Dotted(address.address)},
                         {"prefix_length", address.prefix},
                         {"subnet_mask", Mask(address.prefix)}});
  Json gateways = Json::array();
  for (const uint32_t g : a.gateways) gateways.push_back(Dotted(g));
  Json wins = Json::array();
  const net::Lease& lease = a.dhcp.lease;
  for (const uint32_t w : lease.wins) wins.push_back(Dotted(w));
  Json o;
  o["name"] = a.link.name;
  o["index"] = a.link.index;
  o["description"] = a.description;
  o["hardware_address"] = HardwareAddress(a.link);
  o["addresses"] = std::move(addresses);
  o["gateways"] = std::move(gateways);
  // A client that manages the adapter but holds no lease has no times.
  const bool managed = a.dhcp.state != net::LeaseState::kNotManaged;
  const bool held = a.dhcp.state == net::LeaseState::kHeld;
  o["dhcp_enabled"] = managed;
  // client is dereferenced for any state but kNotManaged, so such an adapter must have one set.
  o["dhcp_client"] = managed ? Json(std::string(a.dhcp.client->Name())) : Json();
  o["dhcp_server"] = managed ? DottedOrNull(lease.server) : Json();
  o["wins_servers"] = std::move(wins);
  o["lease_obtained"] = held ? UtcText(lease.obtained) : Json();
  // The raw seconds stay available even where UtcText gives null.
  o["lease_obtained_seconds"] = held ? Json(lease.obtained) : Json();
  o["lease_expires"] = held ? UtcText(lease.expires) : Json();
  o["lease_expires_seconds"] = held ? Json(lease.expires) : Json();
  return o;
}

}  // namespace

std::string AdaptersJson(const std::vector<net::Adapter>& adapters) {
  Json list = Json::array();
  for (const net::Adapter& a : adapters) list.push_back(AdapterObject(a));
  // Names and descriptions are bytes: what is not UTF-8 becomes U+FFFD.
  return list.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<std::string> CurrentAdaptersJson() {
  const auto adapters = net::CurrentAdapters(true);
  // No result stays distinct from an empty adapter list, which gives "[]" and a newline.
  if (!adapters) return std::nullopt;
  return AdaptersJson(*adapters);
}

}  // namespace dev::term
