/*
 * Turns single values of an adapter's record into text and answers whether a client or a lease
 * stands behind them. Codes without a known name come out as numbers, so a new kernel value still
 * shows. The lease and client helpers go by the DHCP state, not by whether the lease's fields are
 * filled.
 */
#include "startup/adapter_fields.h"

#include <arpa/inet.h>
#include <linux/rtnetlink.h>

#include <array>
#include <cstdio>

#include "device/core/dotted_quad.h"
#include "device/net/clients/client.h"

namespace startup {

std::string DottedText(uint32_t networkOrder) { return std::string(dev::core::DottedQuad(networkOrder).view()); }

std::string MaskText(uint8_t prefix) { return DottedText(dev::core::PrefixMask(prefix)); }

// The unsigned type keeps the shift from giving a negative index for bytes of 0x80 and up; 0x4F
// gives "4f".
void AppendHex(std::string& out, unsigned char byte) {
  constexpr char kDigits[] = "0123456789abcdef";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

std::string HardwareText(const dev::net::Link& link) {
  std::string out;
  // Stops at the array's end even if the link reports a longer address.
  for (size_t i = 0; i < link.hardwareLength && i < link.hardware.size(); ++i) {
    if (i > 0) out += ':';
    AppendHex(out, link.hardware[i]);
  }
  return out;
}

std::string Ipv6Text(const dev::net::Ipv6Bytes& address) {
  char text[INET6_ADDRSTRLEN];
  return inet_ntop(AF_INET6, address.data(), text, sizeof text) ? text : "";
}

std::string OperStateText(uint8_t state) {
  // IF_OPER_UNKNOWN to IF_OPER_UP, in the kernel's order.
  constexpr std::array<const char*, 7> kNames = {"UNKNOWN", "NOTPRESENT", "DOWN", "LOWERLAYERDOWN",
                                                 "TESTING", "DORMANT",    "UP"};
  // States 0 to 6 index the table; 7 becomes "0x7", and the longest, "0xff", fits the buffer.
  if (state < kNames.size()) return kNames[state];
  char text[8];
  std::snprintf(text, sizeof text, "%#x", state);
  return text;
}

std::string ScopeText(uint8_t scope) {
  switch (scope) {
    case RT_SCOPE_UNIVERSE: return "global";
    case RT_SCOPE_SITE: return "site";
    case RT_SCOPE_LINK: return "link";
    case RT_SCOPE_HOST: return "host";
    case RT_SCOPE_NOWHERE: return "nowhere";
  }
  return std::to_string(scope);
}

bool Managed(const dev::net::Adapter& adapter) { return adapter.dhcp.state != dev::net::LeaseState::kNotManaged; }

std::string_view ClientName(const dev::net::Adapter& adapter) {
  return Managed(adapter) && adapter.dhcp.client ? adapter.dhcp.client->Name() : std::string_view();
}

// The pointer leads into the adapter's own record, so it is valid only as long as that adapter is.
const dev::net::Lease* HeldLease(const dev::net::Adapter& adapter) {
  return adapter.dhcp.state == dev::net::LeaseState::kHeld ? &adapter.dhcp.lease : nullptr;
}

}  // namespace startup
