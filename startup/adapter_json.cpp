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

Json Seconds(int64_t seconds) { return seconds; }

// A lease time: 0 is one the client's record does not hold.
Json TimeOrNull(int64_t seconds, Json (*as)(int64_t)) { return seconds ? as(seconds) : Json(); }

bool IsUtf8(std::string_view bytes) { return dev::core::ToUtf8(dev::core::FromUtf8(bytes)) == bytes; }

std::string Hex(std::string_view bytes) {
  std::string out;
  for (const unsigned char b : bytes) AppendHex(out, b);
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

// Appends a dumped text (UTF-8 throughout, its syntax ASCII) with those
// as \u escapes, each line after the first indented by two more spaces, as
// an entry of the list is.
void AppendEntry(std::string_view json, std::string& out) {
  for (size_t i = 0; i < json.size();) {
    // ASCII but for DEL passes as it is, up to the end of a line.
    size_t plain = i;
    while (plain < json.size() && json[plain] != '\n' && static_cast<unsigned char>(json[plain]) < 0x7F) ++plain;
    out.append(json, i, plain - i);
    if (plain == json.size()) break;
    i = plain;
    if (json[i] == '\n') {
      out += "\n  ";
      ++i;
      continue;
    }
    // The dump is well-formed UTF-8; a byte that is not passes unchanged.
    const dev::core::Utf8Character c = dev::core::Utf8At(json, i);
    const size_t length = c.bytes != 0 ? c.bytes : 1;
    if (c.bytes != 0 && Invisible(c.value)) {
      char escaped[7];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c.value));
      out += escaped;
    } else {
      out.append(json, i, length);
    }
    i += length;
  }
}

// An object's members added in order, each key once: appended at its end,
// without the search for the key that operator[] makes at every member.
class Members {
 public:
  Members(Json& object, size_t count) : members_(object.get_ref<Json::object_t&>()) { members_.reserve(count); }
  void Add(const char* key, Json value) { members_.emplace_back(key, std::move(value)); }

 private:
  Json::object_t& members_;
};

Json AdapterObject(const dev::net::Adapter& a) {
  Json addresses = Json::array();
  for (const dev::net::Address& address : a.addresses)
    addresses.push_back({{"address", DottedText(address.address)},
                         {"prefix_length", address.prefix},
                         {"subnet_mask", MaskText(address.prefix)},
                         {"secondary", dev::net::IsSecondary(address)}});
  Json gateways = Json::array();
  for (const dev::net::Gateway& g : a.gateways) gateways.push_back({{"gateway", DottedText(g.address)}, {"metric", g.metric}});
  Json addresses6 = Json::array();
  for (const dev::net::Address6& address : a.ipv6Addresses)
    addresses6.push_back({{"address", Ipv6Text(address.address)},
                          {"prefix_length", address.prefix},
                          {"scope", ScopeText(address.scope)}});
  Json gateways6 = Json::array();
  for (const dev::net::Gateway6& g : a.ipv6Gateways)
    gateways6.push_back({{"gateway", Ipv6Text(g.address)}, {"metric", g.metric}});
  Json wins = Json::array();
  for (const uint32_t w : a.dhcp.lease.wins) wins.push_back(DottedText(w));
  Json o = Json::object();
  Members m(o, 26);
  m.Add("name", a.link.name);
  // A name is bytes: one that is not UTF-8 (shown with U+FFFD) also comes
  // whole, so that no two adapters share a name.
  if (!IsUtf8(a.link.name)) m.Add("name_hex", Hex(a.link.name));
  m.Add("index", a.link.index);
  m.Add("description", a.description);
  m.Add("hardware_address", HardwareText(a.link));
  // A physical link has no kind.
  m.Add("kind", a.link.kind.empty() ? Json() : Json(a.link.kind));
  m.Add("operstate", OperStateText(a.link.operState));
  m.Add("mtu", a.link.mtu);
  m.Add("addresses", std::move(addresses));
  m.Add("gateways", std::move(gateways));
  m.Add("ipv6_addresses", std::move(addresses6));
  m.Add("ipv6_gateways", std::move(gateways6));
  // A client that manages the adapter but holds no lease has no times.
  const dev::net::Lease* held = HeldLease(a);
  m.Add("dhcp_enabled", Managed(a));
  m.Add("dhcp_client", Managed(a) ? Json(std::string(ClientName(a))) : Json());
  m.Add("dhcp_server", Managed(a) ? DottedOrNull(a.dhcp.lease.server) : Json());
  m.Add("wins_servers", std::move(wins));
  // A time the client does not know is null, as is the expiry of a lease
  // that never ends.
  const bool expires = held && held->infinite != true;
  m.Add("lease_obtained", held ? TimeOrNull(held->obtained, UtcText) : Json());
  m.Add("lease_obtained_seconds", held ? TimeOrNull(held->obtained, Seconds) : Json());
  m.Add("lease_expires", expires ? TimeOrNull(held->expires, UtcText) : Json());
  m.Add("lease_expires_seconds", expires ? TimeOrNull(held->expires, Seconds) : Json());
  // Null also where the record tells nothing of the lease's length.
  m.Add("lease_infinite", held && held->infinite ? Json(*held->infinite) : Json());
  return o;
}

}  // namespace

bool WriteAdaptersJson(const std::vector<dev::net::Adapter>& adapters, const PieceWriter& write) {
  if (adapters.empty()) return write("[]\n");
  // One adapter's object at a time, the list's text written around them:
  // a document of thousands is never held, as a tree or as text.
  std::string entry;
  for (size_t i = 0; i < adapters.size(); ++i) {
    entry = i == 0 ? "[\n  " : ",\n  ";
    // Names and descriptions are bytes: what is not UTF-8 becomes U+FFFD.
    AppendEntry(AdapterObject(adapters[i]).dump(2, ' ', false, Json::error_handler_t::replace), entry);
    if (!write(entry)) return false;
  }
  return write("\n]\n");
}

std::string AdaptersJson(const std::vector<dev::net::Adapter>& adapters) {
  std::string out;
  WriteAdaptersJson(adapters, [&out](std::string_view piece) {
    out += piece;
    return true;
  });
  return out;
}

std::optional<size_t> CurrentAdaptersJson(const PieceWriter& write) {
  const auto adapters = dev::net::CurrentAdapters(true);
  if (!adapters) return std::nullopt;
  WriteAdaptersJson(*adapters, write);
  return adapters->size();
}

}  // namespace startup
