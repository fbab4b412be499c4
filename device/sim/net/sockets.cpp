// The simulated sockets library. Like the platform's, it answers host
// queries only between a successful WSAStartup and its WSACleanup, and
// keeps the host entry and the address text in storage of its own that the
// next call of the same kind overwrites.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/core/dotted_quad.h"
#include "device/sim/net/network.h"
#include "device/sim/net/records.h"
#include "platform/sockets.h"

namespace dev::sim {
namespace {

constexpr WORD kVersion = MAKEWORD(1, 1);

struct HostEntryStorage {
  std::string name;
  std::vector<std::array<char, 4>> addresses;
  std::vector<char*> addressList;
  char* aliases[1] = {nullptr};
  HOSTENT entry{};
};

HOSTENT* BuildHostEntry(const char* name, const std::vector<std::string>& addresses) {
  static HostEntryStorage storage;
  storage.name = name;
  storage.addresses.clear();
  for (const std::string& text : addresses) {
    // A mistyped address in a test's setting fails that test at once.
    const std::optional<std::uint32_t> address = core::ParseIPv4(text);
    if (!address) throw std::invalid_argument("not an IPv4 address: " + text);
    std::array<char, 4>& bytes = storage.addresses.emplace_back();
    std::memcpy(bytes.data(), &*address, bytes.size());
  }
  storage.addressList.clear();
  for (std::array<char, 4>& a : storage.addresses) storage.addressList.push_back(a.data());
  storage.addressList.push_back(nullptr);
  storage.entry = {storage.name.data(), storage.aliases, AF_INET_DEVICE, 4, storage.addressList.data()};
  return &storage.entry;
}

std::string VersionText(WORD version) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(version));
  return text;
}

}  // namespace
}  // namespace dev::sim

int WSAStartup(WORD wVersionRequested, WSADATA* lpWSAData) {
  using namespace dev::sim;
  Network& net = TheNetwork();
  net.Log("WSAStartup " + VersionText(wVersionRequested));
  if (lpWSAData == nullptr) return WSAEFAULT;
  if (net.startupResult != 0) return net.startupResult;
  std::memset(lpWSAData, 0, sizeof *lpWSAData);
  lpWSAData->wVersion = kVersion;
  lpWSAData->wHighVersion = kVersion;
  CopyText(lpWSAData->szDescription, "Oribel Sockets 1.1");
  CopyText(lpWSAData->szSystemStatus, "Running");
  net.SessionOpened();
  return 0;
}

int WSACleanup(void) {
  dev::sim::Network& net = dev::sim::TheNetwork();
  net.Log("WSACleanup");
  return net.SessionClosed() ? 0 : SOCKET_ERROR;
}

int gethostname(char* name, int namelen) {
  dev::sim::Network& net = dev::sim::TheNetwork();
  net.Log("gethostname");
  if (net.OpenSocketSessions() == 0) return SOCKET_ERROR;
  if (net.hostNameResult != 0) return net.hostNameResult;
  // The name and its terminator must fit, or nothing is written.
  if (name == nullptr || namelen <= 0 || static_cast<std::size_t>(namelen) <= net.socketHostName.size())
    return SOCKET_ERROR;
  std::memcpy(name, net.socketHostName.c_str(), net.socketHostName.size() + 1);
  return 0;
}

HOSTENT* gethostbyname(const char* name) {
  dev::sim::Network& net = dev::sim::TheNetwork();
  net.Log(std::string("gethostbyname ") + (name != nullptr ? name : "(null)"));
  if (net.OpenSocketSessions() == 0 || name == nullptr || !net.hostAddresses) return nullptr;
  return dev::sim::BuildHostEntry(name, *net.hostAddresses);
}

char* inet_ntoa(IN_ADDR in) {
  static char text[16];
  const dev::core::DottedQuadText dotted = dev::core::DottedQuad(in.s_addr);
  dev::sim::TheNetwork().Log("inet_ntoa " + std::string(dotted.view()));
  std::memcpy(text, dotted.text, sizeof text);
  return text;
}
