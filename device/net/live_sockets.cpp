// The sockets library: start-up and clean-up (version 1.1), the host name,
// IPv4 host look-up and address text. Results live in per-thread storage
// that the next call of the same kind overwrites, as on the platform.
#include "platform/sockets.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "device/net/host_lookup.h"
#include "device/net/kernel_mirror.h"
#include "device/net/platform_records.h"

namespace {

// The caller's open socket sessions (WSAStartup less WSACleanup), counted
// for the process as the platform counts them. Not part of net's State:
// it is nothing read from the system or remembered of it but what the
// program asked, and a test that lays a new system under a running program
// (ResetForTest) must not end the sessions that program opened.
std::atomic<int> g_startups{0};

constexpr WORD kVersion = MAKEWORD(1, 1);
constexpr unsigned short kMaxUdpDatagram = 65467;
constexpr size_t kMaxAddresses = 35;

struct HostEntryStorage {
  HOSTENT entry{};
  std::string name;
  std::vector<ULONG> addresses;
  std::vector<char*> list;
  char* noAliases[1] = {nullptr};
};

// The machine answers its own name from the kernel's addresses, not with
// what a hosts file says of it (often a loopback address), and never asks
// a name server for it; it reads the mirror's tables alone.
std::vector<ULONG> OwnAddresses() {
  const dev::net::MirrorView* view = dev::net::CurrentTables();
  if (view == nullptr) return dev::net::OwnAddresses({}, kMaxAddresses);
  return dev::net::OwnAddresses(view->tables, kMaxAddresses);
}

}  // namespace

int WSAStartup(WORD wVersionRequested, WSADATA* lpWSAData) {
  if (lpWSAData == nullptr) return WSAEFAULT;
  // Version 1.1 and anything newer are served as 1.1; older is refused.
  const unsigned major = wVersionRequested & 0xFF, minor = wVersionRequested >> 8;
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  *lpWSAData = WSADATA{};
  lpWSAData->wVersion = kVersion;
  lpWSAData->wHighVersion = kVersion;
  std::snprintf(lpWSAData->szDescription, sizeof lpWSAData->szDescription, "Oribel sockets on Linux");
  std::snprintf(lpWSAData->szSystemStatus, sizeof lpWSAData->szSystemStatus, "Running");
  lpWSAData->iMaxSockets = static_cast<unsigned short>(dev::net::OpenFileLimit());
  lpWSAData->iMaxUdpDg = kMaxUdpDatagram;
  ++g_startups;
  return 0;
}

int WSACleanup(void) {
  int n = g_startups.load();
  while (n > 0 && !g_startups.compare_exchange_weak(n, n - 1)) {
  }
  return n > 0 ? 0 : SOCKET_ERROR;
}

int gethostname(char* name, int namelen) {
  if (g_startups.load() == 0) return SOCKET_ERROR;
  if (name == nullptr || namelen <= 0) return SOCKET_ERROR;
  const auto host = dev::net::SystemHostName();
  if (!host) return SOCKET_ERROR;
  const std::string shown = dev::net::ShowableText(*host);
  if (shown.size() + 1 > static_cast<size_t>(namelen)) return SOCKET_ERROR;
  dev::net::CopyText(name, static_cast<size_t>(namelen), shown);
  return 0;
}

HOSTENT* gethostbyname(const char* name) {
  if (g_startups.load() == 0 || name == nullptr) return nullptr;
  thread_local HostEntryStorage s;
  std::string wanted(name);
  const auto host = dev::net::SystemHostName();
  std::vector<ULONG> addresses;
  if (host && dev::net::IsOwnHostName(wanted, *host)) {
    wanted = dev::net::ShowableText(*host);
    addresses = OwnAddresses();
  } else if (!wanted.empty()) {
    addresses = dev::net::ResolveIPv4(wanted);
  }
  if (addresses.empty()) return nullptr;
  if (addresses.size() > kMaxAddresses) addresses.resize(kMaxAddresses);
  s.name = wanted;
  s.addresses = std::move(addresses);
  s.list.clear();
  for (ULONG& a : s.addresses) s.list.push_back(reinterpret_cast<char*>(&a));
  s.list.push_back(nullptr);
  s.entry.h_name = s.name.data();
  s.entry.h_aliases = s.noAliases;
  s.entry.h_addrtype = AF_INET_DEVICE;
  s.entry.h_length = 4;
  s.entry.h_addr_list = s.list.data();
  return &s.entry;
}

char* inet_ntoa(IN_ADDR in) {
  thread_local IP_ADDRESS_STRING text;
  dev::net::FormatAddress(in.s_addr, text);
  return text.String;
}
