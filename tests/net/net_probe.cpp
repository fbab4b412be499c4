// Prints what the live IP Helper and sockets report, as JSON, the way the
// program asks for it (size query, zero-filled buffer, filling query), a
// host look-up with whether the busy mark came meanwhile; or renews or
// releases an adapter's lease, and says the device's notice of what did
// not happen; or answers such queries one a line. Beside them, the IPv6
// addresses and default gateways of the device's own records, which no
// platform call holds (--json shows them). Run by the namespace tests
// inside the test's own network and mount namespaces.
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "device/core/busy.h"
#include "device/core/notice.h"
#include "device/core/utf16.h"
#include "device/net/current_adapters.h"
#include "platform/iphelper.h"
#include "platform/sockets.h"

namespace {

std::string Quote(const char* s) {
  std::string out = "\"";
  for (; *s; ++s) {
    const auto c = static_cast<unsigned char>(*s);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string List(const IP_ADDR_STRING* e, bool masks) {
  std::string out = "[";
  for (; e != nullptr; e = e->Next) {
    if (out.size() > 1) out += ",";
    out += masks ? "[" + Quote(e->IpAddress.String) + "," + Quote(e->IpMask.String) + "]" : Quote(e->IpAddress.String);
  }
  return out + "]";
}

// The filled buffer; nothing when either call fails, which is then printed
// as the query's answer.
template <typename Query>
std::optional<std::vector<unsigned char>> TwoCalls(Query query, DWORD overflow) {
  ULONG size = 0;
  DWORD result = query(nullptr, &size);
  std::vector<unsigned char> buffer(size ? size : 1, 0);
  if (result == NO_ERROR || result == overflow) result = query(buffer.data(), &size);
  if (result == NO_ERROR) return buffer;
  std::printf("{\"error\":%u}\n", result);
  return std::nullopt;
}

bool InBuffer(const void* p, const std::vector<unsigned char>& b) {
  const auto* c = static_cast<const unsigned char*>(p);
  return c >= b.data() && c < b.data() + b.size();
}

int Adapters() {
  const auto records = TwoCalls([](unsigned char* b, PULONG s) { return GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(b), s); },
                                 ERROR_BUFFER_OVERFLOW);
  if (!records) return 0;
  const std::vector<unsigned char>& buffer = *records;
  std::printf("[");
  bool chainsInside = true;
  for (const auto* a = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data()); a != nullptr; a = a->Next) {
    chainsInside = chainsInside && (a->Next == nullptr || InBuffer(a->Next, buffer));
    for (const IP_ADDR_STRING* e = a->IpAddressList.Next; e; e = e->Next) chainsInside = chainsInside && InBuffer(e, buffer);
    for (const IP_ADDR_STRING* e = a->GatewayList.Next; e; e = e->Next) chainsInside = chainsInside && InBuffer(e, buffer);
    std::string hw;
    for (UINT i = 0; i < a->AddressLength; ++i) {
      char b[4];
      std::snprintf(b, sizeof b, "%s%02x", i ? ":" : "", a->Address[i]);
      hw += b;
    }
    std::printf("%s{\"name\":%s,\"description\":%s,\"index\":%u,\"type\":%u,\"hw\":\"%s\",\"dhcp\":%u,"
                "\"addresses\":%s,\"gateways\":%s,\"server\":%s,\"haveWins\":%d,\"wins\":[%s,%s],"
                "\"obtained\":%d,\"expires\":%d}",
                a == reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data()) ? "" : ",", Quote(a->AdapterName).c_str(),
                Quote(a->Description).c_str(), a->Index, a->Type, hw.c_str(), a->DhcpEnabled,
                List(&a->IpAddressList, true).c_str(), List(&a->GatewayList, false).c_str(),
                Quote(a->DhcpServer.IpAddress.String).c_str(), a->HaveWins,
                Quote(a->PrimaryWinsServer.IpAddress.String).c_str(), Quote(a->SecondaryWinsServer.IpAddress.String).c_str(),
                a->LeaseObtained, a->LeaseExpires);
  }
  std::printf("]\n");
  return chainsInside ? 0 : 3;
}

// {"NAME": {"addresses": [[ADDRESS, PREFIX], ...], "gateways": [[GATEWAY,
// METRIC], ...]}, ...}, each list in the kernel's order.
int Ipv6() {
  const auto adapters = dev::net::CurrentAdapters(false);
  if (!adapters) {
    std::printf("{\"error\":\"no tables\"}\n");
    return 0;
  }
  const auto text = [](const dev::net::Ipv6Bytes& a) {
    char t[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, a.data(), t, sizeof t);
    return Quote(t);
  };
  std::string out = "{";
  for (const dev::net::Adapter& a : *adapters) {
    std::string addresses, gateways;
    for (const dev::net::Address6& x : a.ipv6Addresses)
      addresses += (addresses.empty() ? "[" : ",[") + text(x.address) + "," + std::to_string(x.prefix) + "]";
    for (const dev::net::Gateway6& g : a.ipv6Gateways)
      gateways += (gateways.empty() ? "[" : ",[") + text(g.address) + "," + std::to_string(g.metric) + "]";
    out += (out.size() > 1 ? "," : "") + Quote(a.link.name.c_str()) + ":{\"addresses\":[" + addresses +
           "],\"gateways\":[" + gateways + "]}";
  }
  std::printf("%s}\n", out.c_str());
  return 0;
}

int Params() {
  const auto records = TwoCalls([](unsigned char* b, PULONG s) { return GetNetworkParams(reinterpret_cast<PFIXED_INFO>(b), s); },
                                 ERROR_BUFFER_OVERFLOW);
  if (!records) return 0;
  const std::vector<unsigned char>& buffer = *records;
  const auto* f = reinterpret_cast<const FIXED_INFO*>(buffer.data());
  std::printf("{\"host\":%s,\"domain\":%s,\"dns\":%s,\"nodeType\":%u,\"routing\":%u,\"proxy\":%u,\"dnsUse\":%u}\n",
              Quote(f->HostName).c_str(), Quote(f->DomainName).c_str(), List(&f->DnsServerList, false).c_str(), f->NodeType,
              f->EnableRouting, f->EnableProxy, f->EnableDns);
  return 0;
}

void PrintFields(const char* name, const DWORD* v, size_t n) {
  std::printf("\"%s\":[", name);
  for (size_t i = 0; i < n; ++i) std::printf("%s%u", i ? "," : "", v[i]);
  std::printf("]");
}

int Stats() {
  MIB_IPSTATS ip;
  MIB_ICMP icmp;
  MIB_TCPSTATS tcp;
  MIB_UDPSTATS udp;
  const DWORD r[4] = {GetIpStatistics(&ip), GetIcmpStatistics(&icmp), GetTcpStatistics(&tcp), GetUdpStatistics(&udp)};
  std::printf("{\"results\":[%u,%u,%u,%u],", r[0], r[1], r[2], r[3]);
  PrintFields("ip", reinterpret_cast<const DWORD*>(&ip), sizeof ip / 4);
  std::printf(",");
  PrintFields("icmp", reinterpret_cast<const DWORD*>(&icmp), sizeof icmp / 4);
  std::printf(",");
  PrintFields("tcp", reinterpret_cast<const DWORD*>(&tcp), sizeof tcp / 4);
  std::printf(",");
  PrintFields("udp", reinterpret_cast<const DWORD*>(&udp), sizeof udp / 4);
  std::printf("}\n");
  return 0;
}

// The lease call as the program makes it: interface table, name to index,
// the entry that carries the index.
int Lease(const char* name, bool release) {
  const auto records = TwoCalls([](unsigned char* b, PULONG s) { return GetInterfaceInfo(reinterpret_cast<PIP_INTERFACE_INFO>(b), s); },
                                 ERROR_INSUFFICIENT_BUFFER);
  if (!records) return 0;
  const std::vector<unsigned char>& buffer = *records;
  WCHAR wide[256] = {};
  for (size_t i = 0; name[i] && i < 255; ++i) wide[i] = static_cast<unsigned char>(name[i]);
  ULONG index = 0xFFFFFFFF;
  const DWORD found = GetAdapterIndex(wide, &index);
  const auto* table = reinterpret_cast<const IP_INTERFACE_INFO*>(buffer.data());
  for (LONG i = 0; i < table->NumAdapters; ++i) {
    const auto* e = reinterpret_cast<const IP_ADAPTER_INDEX_MAP*>(buffer.data() + offsetof(IP_INTERFACE_INFO, Adapter)) + i;
    if (e->Index != index) continue;
    IP_ADAPTER_INDEX_MAP copy = *e;
    const DWORD result = release ? IpReleaseAddress(&copy) : IpRenewAddress(&copy);
    // The notice as the screen would show it, taken away as the next key would.
    const std::string notice = dev::core::ToUtf8(dev::core::notice::Text());
    dev::core::notice::Dismiss();
    std::printf("{\"index\":%u,\"lookup\":%u,\"result\":%u,\"notice\":%s}\n", index, found, result,
                Quote(notice.c_str()).c_str());
    return 0;
  }
  std::printf("{\"index\":%u,\"lookup\":%u,\"result\":null}\n", index, found);
  return 0;
}

// Whether the busy mark came during the look-up, as the screen would show it.
bool g_busyShown = false;

int Host(const char* name) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return 2;
  char host[256] = {};
  const int named = gethostname(host, 255);
  dev::core::busy::SetRedraw([] { g_busyShown = g_busyShown || dev::core::busy::Shown(); });
  const HOSTENT* e = gethostbyname(name ? name : host);
  std::printf("{\"hostname\":%s,\"named\":%d,\"busy\":%s,\"addresses\":[", Quote(host).c_str(), named,
              g_busyShown ? "true" : "false");
  for (int i = 0; e && e->h_addr_list[i]; ++i) {
    IN_ADDR a;
    std::memcpy(&a.s_addr, e->h_addr_list[i], 4);
    std::printf("%s%s", i ? "," : "", Quote(inet_ntoa(a)).c_str());
  }
  std::printf("]}\n");
  WSACleanup();
  return 0;
}

// One process answering one query a line (adapters, params, stats, renew
// IFACE, release IFACE), as a program does that stays open: what it
// reports then comes from the mirror that the queries before it kept, and
// a lease call finds the client an earlier release left.
int Session() {
  char line[64];
  while (std::fgets(line, sizeof line, stdin)) {
    const std::string what(line, strcspn(line, "\n"));
    if (what == "adapters") Adapters();
    else if (what == "params") Params();
    else if (what == "stats") Stats();
    else if (what == "ipv6") Ipv6();
    else if (what.starts_with("renew ")) Lease(what.c_str() + 6, false);
    else if (what.starts_with("release ")) Lease(what.c_str() + 8, true);
    else std::printf("{\"error\":\"unknown query\"}\n");
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "adapters") return Adapters();
  if (what == "params") return Params();
  if (what == "stats") return Stats();
  if (what == "ipv6") return Ipv6();
  if (what == "session") return Session();
  if ((what == "renew" || what == "release") && argc > 2) return Lease(argv[2], what == "release");
  if (what == "host") return Host(argc > 2 ? argv[2] : nullptr);
  std::fprintf(stderr, "usage: net_probe adapters|params|stats|ipv6|session|host [NAME]|renew IFACE|release IFACE\n");
  return 2;
}
