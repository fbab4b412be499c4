/*
 * Turns a list of adapters into one text of metrics. AdapterMetrics walks the adapters once and
 * adds series to a Family per metric; each Family gathers its own lines, because the format wants
 * a metric's series together while the walk meets them adapter by adapter. Outside text passes two
 * layers: OutsideText makes it printable and unambiguous, then Family applies the format's
 * quoting. Only after the walk are the families joined, in a fixed order.
 */
#include "startup/adapter_metrics.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "device/core/utf16.h"
#include "device/net/current_adapters.h"
#include "startup/adapter_fields.h"

namespace startup {
namespace {

// Takes a decoded character, not a byte: U+00C5 is stored as C3 85 and passes, though 0x85 alone
// lies in the control range.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A text from outside (a name, a description) as a label value holds it
// (see AdapterMetrics).
std::string OutsideText(std::string_view bytes) {
  // The escaped form is built alongside the check but used only if some byte needed \xNN;
  // otherwise the text returns unchanged, its backslashes single.
  std::string escaped;
  bool clean = true;
  for (size_t at = 0; at < bytes.size();) {
    const dev::core::Utf8Character c = dev::core::Utf8At(bytes, at);
    if (c.bytes && !IsControl(c.value)) {
      if (c.value == '\\') escaped += '\\';
      escaped += bytes.substr(at, c.bytes);
      at += c.bytes;
    } else {
      // Only one byte is consumed here, even for a longer control character: U+0085 (C2 85) gives
      // \xC2, then the lone 85 is no longer valid UTF-8 and gives \x85. The buffer holds four
      // characters and the end mark.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(bytes[at]));
      escaped += hex;
      clean = false;
      ++at;
    }
  }
  return clean ? std::string(bytes) : escaped + " (escaped)";
}

// The value is owned because most are temporaries made in the call; the name is a view of a
// literal.
struct Label {
  std::string_view name;
  std::string value;
};

// One metric family, its series added one by one.
class Family {
 public:
  // Both texts are kept as views and must outlive the Family. The help text is written without
  // escaping, so it must hold no backslash or line break.
  Family(std::string_view name, std::string_view help) : name_(name), help_(help) {}

  // Needs at least one label, since the opening brace is written as the first label's separator.
  // An MTU of 1500 on eth0 gives pelmora_adapter_mtu_bytes{name="eth0"} 1500.
  void Add(std::initializer_list<Label> labels, std::string_view value) {
    series_ += name_;
    char separator = '{';
    for (const Label& label : labels) {
      series_ += separator;
      series_ += label.name;
      series_ += "=\"";
      AppendEscaped(label.value);
      series_ += '"';
      separator = ',';
    }
    series_ += "} ";
    series_ += value;
    series_ += '\n';
  }

  void AppendTo(std::string& out) const {
    if (series_.empty()) return;
    out.append("# HELP ").append(name_).append(" ").append(help_).append("\n");
    out.append("# TYPE ").append(name_).append(" gauge\n");
    out += series_;
  }

 private:
  // The format's own escapes in a label value.
  void AppendEscaped(std::string_view value) {
    // Runs on top of OutsideText's escapes, so its \xFF is written as \\xFF and a reader of the
    // format gets \xFF back.
    for (const char c : value) {
      if (c == '\\' || c == '"') series_ += '\\';
      series_ += c == '\n' ? std::string_view("\\n") : std::string_view(&c, 1);
    }
  }

  std::string_view name_;
  std::string_view help_;
  std::string series_;
};

std::string_view Flag(bool set) { return set ? "1" : "0"; }

}  // namespace

std::string AdapterMetrics(const std::vector<dev::net::Adapter>& adapters) {
  Family info("pelmora_adapter_info",
              "An adapter by interface name, with its description, hardware address, kind (empty for a physical "
              "link), operational state and the DHCP client that manages it (empty: none).");
  Family mtu("pelmora_adapter_mtu_bytes", "The adapter's MTU.");
  Family dhcp("pelmora_dhcp_enabled", "Whether a DHCP client manages the adapter.");
  Family lease("pelmora_lease_info", "The adapter's DHCP lease: the leased address and the server that leased it.");
  Family obtained("pelmora_lease_obtained_timestamp_seconds", "When the adapter's DHCP lease was obtained.");
  Family expiry("pelmora_lease_expiry_timestamp_seconds",
                "When the adapter's DHCP lease expires; +Inf for an infinite lease.");
  Family infinite("pelmora_lease_infinite",
                  "Whether the adapter's DHCP lease is infinite; absent where the client tells nothing of the "
                  "lease's length.");
  Family address("pelmora_address_info",
                 "An IPv4 address of the adapter, with its prefix length and whether it is the primary address of "
                 "its subnet or a secondary one.");
  Family gateway("pelmora_default_gateway_info", "A default gateway through the adapter, with its route's metric.");
  Family address6("pelmora_ipv6_address_info", "An IPv6 address of the adapter, with its prefix length and scope.");
  Family gateway6("pelmora_ipv6_default_gateway_info",
                  "An IPv6 default gateway through the adapter, with its route's metric.");
  for (const dev::net::Adapter& a : adapters) {
    // Made once and used in every series of the adapter, so that they can be joined on it.
    const std::string name = OutsideText(a.link.name);
    // The facts are in the labels; the value is a constant 1, as in the other info families.
    info.Add({{"name", name},
              {"description", OutsideText(a.description)},
              {"hardware_address", HardwareText(a.link)},
              {"kind", OutsideText(a.link.kind)},
              {"operstate", OperStateText(a.link.operState)},
              {"dhcp_client", std::string(ClientName(a))}},
             "1");
    mtu.Add({{"name", name}}, std::to_string(a.link.mtu));
    dhcp.Add({{"name", name}}, Flag(Managed(a)));
    // Without a held lease the adapter gets no series in the four lease families, though
    // dhcp_enabled may still be 1.
    if (const dev::net::Lease* held = HeldLease(a)) {
      lease.Add({{"name", name},
                 {"address", DottedText(held->address)},
                 {"dhcp_server", held->server ? DottedText(held->server) : ""}},
                "1");
      // A time the client does not know (0) is left out, not given as 1970.
      if (held->obtained) obtained.Add({{"name", name}}, std::to_string(held->obtained));
      // Three cases: true gives +Inf and infinite 1; false with expires 5000 gives 5000 and
      // infinite 0; empty gives the expiry if known and no infinite series. The later test of
      // never asks whether a value is there, not whether it is true.
      const std::optional<bool> never = held->infinite;
      if (never == true)
        expiry.Add({{"name", name}}, "+Inf");
      else if (held->expires)
        expiry.Add({{"name", name}}, std::to_string(held->expires));
      // Left out, as an unknown time is, where the record tells nothing of
      // the lease's length.
      if (never) infinite.Add({{"name", name}}, Flag(*never));
    }
    for (const dev::net::Address& an : a.addresses)
      address.Add({{"name", name},
                   {"address", DottedText(an.address)},
                   {"prefix_length", std::to_string(an.prefix)},
                   {"role", dev::net::IsSecondary(an) ? "secondary" : "primary"}},
                  "1");
    // Addresses and gateways stand outside the lease branch, so adapters without DHCP have them
    // too.
    for (const dev::net::Gateway& g : a.gateways)
      gateway.Add({{"name", name}, {"gateway", DottedText(g.address)}, {"metric", std::to_string(g.metric)}}, "1");
    for (const dev::net::Address6& an : a.ipv6Addresses)
      address6.Add({{"name", name},
                    {"address", Ipv6Text(an.address)},
                    {"prefix_length", std::to_string(an.prefix)},
                    {"scope", ScopeText(an.scope)}},
                   "1");
    for (const dev::net::Gateway6& g : a.ipv6Gateways)
      gateway6.Add({{"name", name}, {"gateway", Ipv6Text(g.address)}, {"metric", std::to_string(g.metric)}}, "1");
  }
  std::string out;
  // A family missing from this list would collect series that are never written. Pointers avoid
  // copying the gathered text.
  for (const Family* f :
       {&info, &mtu, &dhcp, &lease, &obtained, &expiry, &infinite, &address, &gateway, &address6, &gateway6})
    f->AppendTo(out);
  return out;
}

// When the adapters can't be had, nothing is written and the result is empty; a list of no
// adapters returns 0 instead.
std::optional<size_t> CurrentAdapterMetrics(const PieceWriter& write) {
  const auto adapters = dev::net::CurrentAdapters(true);
  if (!adapters) return std::nullopt;
  write(AdapterMetrics(*adapters));
  return adapters->size();
}

}  // namespace startup
