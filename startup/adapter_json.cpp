#include "startup/adapter_json.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "startup/adapter_fields.h"

namespace startup {
namespace {

using Json = nlohmann::ordered_json;

Json DottedOrNull(uint32_t networkOrder) { return networkOrder ? Json(DottedText(networkOrder)) : Json(); }

// ISO 8601 in UTC, to the second; null for a time no calendar holds.
Json UtcText(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  char text[32];
  if (!gmtime_r(&t, &tm) || !std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm)) return Json();
  return text;
}

Json AdapterObject(const dev::net::Adapter& a) {
  Json addresses = Json::array();
  for (const dev::net::Address& address : a.addresses)
    addresses.push_back({{"address", DottedText(address.address)},
                         {"prefix_length", address.prefix},
                         {"subnet_mask", MaskText(address.prefix)}});
  Json gateways = Json::array();
  for (const uint32_t g : a.gateways) gateways.push_back(DottedText(g));
  Json wins = Json::array();
  if (a.lease)
    for (const uint32_t w : a.lease->wins) wins.push_back(DottedText(w));
  Json o;
  o["name"] = a.link.name;
  o["index"] = a.link.index;
  o["description"] = a.description;
  o["hardware_address"] = HardwareText(a.link);
  o["addresses"] = std::move(addresses);
  o["gateways"] = std::move(gateways);
  // A client that manages the adapter but holds no lease has no times.
  const bool held = HeldLease(a) != nullptr;
  o["dhcp_enabled"] = a.lease.has_value();
  o["dhcp_client"] = a.lease ? Json(std::string(ClientName(a))) : Json();
  o["dhcp_server"] = a.lease ? DottedOrNull(a.lease->server) : Json();
  o["wins_servers"] = std::move(wins);
  o["lease_obtained"] = held ? UtcText(a.lease->obtained) : Json();
  o["lease_obtained_seconds"] = held ? Json(a.lease->obtained) : Json();
  o["lease_expires"] = held ? UtcText(a.lease->expires) : Json();
  o["lease_expires_seconds"] = held ? Json(a.lease->expires) : Json();
  return o;
}

}  // namespace

std::string AdaptersJson(const std::vector<dev::net::Adapter>& adapters) {
  Json list = Json::array();
  for (const dev::net::Adapter& a : adapters) list.push_back(AdapterObject(a));
  // Names and descriptions are bytes: what is not UTF-8 becomes U+FFFD.
  return list.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<std::string> CurrentAdaptersJson() {
  const auto adapters = dev::net::CurrentAdapters(true);
  if (!adapters) return std::nullopt;
  return AdaptersJson(*adapters);
}

}  // namespace startup
