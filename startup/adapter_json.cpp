#include "startup/adapter_json.h"

#include <cstdio>
#include <ctime>
#include <string_view>

#include <nlohmann/json.hpp>

#include "device/core/utf16.h"
#include "device/net/current_adapters.h"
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

bool IsUtf8(std::string_view bytes) { return dev::core::ToUtf8(dev::core::FromUtf8(bytes)) == bytes; }

std::string Hex(std::string_view bytes) {
  std::string out;
  for (const unsigned char b : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", b);
    out += pair;
  }
  return out;
}

// Characters that JSON lets stand as themselves but that no reader should
// get unescaped: DEL and the C1 controls (U+009B is a terminal's CSI), the
// line and paragraph separators, and the bidirectional controls that make
// a text show other than it reads.
bool Invisible(char32_t c) {
  return c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The dumped text (UTF-8 throughout, its syntax ASCII) with those as \u
// escapes.
std::string EscapeInvisible(std::string_view json) {
  std::string out;
  for (size_t i = 0; i < json.size();) {
    const auto lead = static_cast<unsigned char>(json[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view character = json.substr(i, length);
    const std::u16string units = dev::core::FromUtf8(character);
    if (units.size() == 1 && Invisible(units[0])) {
      char escaped[7];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(units[0]));
      out += escaped;
    } else {
      out += character;
    }
    i += length;
  }
  return out;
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
  for (const uint32_t w : a.dhcp.lease.wins) wins.push_back(DottedText(w));
  Json o;
  o["name"] = a.link.name;
  // A name is bytes: one that is not UTF-8 (shown with U+FFFD) also comes
  // whole, so that no two adapters share a name.
  if (!IsUtf8(a.link.name)) o["name_hex"] = Hex(a.link.name);
  o["index"] = a.link.index;
  o["description"] = a.description;
  o["hardware_address"] = HardwareText(a.link);
  o["addresses"] = std::move(addresses);
  o["gateways"] = std::move(gateways);
  // A client that manages the adapter but holds no lease has no times.
  const dev::net::Lease* held = HeldLease(a);
  o["dhcp_enabled"] = Managed(a);
  o["dhcp_client"] = Managed(a) ? Json(std::string(ClientName(a))) : Json();
  o["dhcp_server"] = Managed(a) ? DottedOrNull(a.dhcp.lease.server) : Json();
  o["wins_servers"] = std::move(wins);
  o["lease_obtained"] = held ? UtcText(held->obtained) : Json();
  o["lease_obtained_seconds"] = held ? Json(held->obtained) : Json();
  o["lease_expires"] = held ? UtcText(held->expires) : Json();
  o["lease_expires_seconds"] = held ? Json(held->expires) : Json();
  return o;
}

}  // namespace

std::string AdaptersJson(const std::vector<dev::net::Adapter>& adapters) {
  Json list = Json::array();
  for (const dev::net::Adapter& a : adapters) list.push_back(AdapterObject(a));
  // Names and descriptions are bytes: what is not UTF-8 becomes U+FFFD.
  return EscapeInvisible(list.dump(2, ' ', false, Json::error_handler_t::replace)) + "\n";
}

std::optional<std::string> CurrentAdaptersJson() {
  const auto adapters = dev::net::CurrentAdapters(true);
  if (!adapters) return std::nullopt;
  return AdaptersJson(*adapters);
}

}  // namespace startup
