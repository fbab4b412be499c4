// The simulated network device: what the IP Helper and sockets of
// platform/iphelper.h and platform/sockets.h answer in a test binary, and a
// log of every call they received.
//
//   dev::sim::Network& net = dev::sim::TheNetwork();
//   net.Reset();
//   dev::sim::Adapter eth0;
//   eth0.name = "eth0";
//   eth0.index = 2;
//   eth0.addresses = {{"198.18.0.5", "255.255.254.0"}};
//   net.adapters = {eth0};
//   ... run the program ...
//   EXPECT_EQ(net.Calls(), (std::vector<std::string>{"GetAdaptersInfo size", "GetAdaptersInfo fill"}));
//
// The answers keep the platform's contract: the two-call size protocol, and
// records laid out as declared with every chain pointer inside the caller's
// buffer. Texts are copied into their fixed fields byte for byte; a text as
// long as its field or longer fills the field with no terminator, as a
// careless platform could.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/iphelper.h"

namespace dev::sim {

// An IPv4 address with its mask, as dotted text.
struct AddressPair {
  std::string address;
  std::string mask;
};

struct Adapter {
  std::string name;         // AdapterName, the platform's name for it
  std::string description;  // Description
  std::vector<BYTE> hardwareAddress;    // Address (at most 8 bytes are copied)
  std::optional<UINT> addressLength;    // AddressLength; default: the bytes' count, at most 8
  DWORD index = 0;
  UINT type = MIB_IF_TYPE_ETHERNET;
  bool dhcpEnabled = false;
  std::vector<AddressPair> addresses;   // IpAddressList, chained; none: the record stays zero
  std::vector<std::string> gateways;    // GatewayList, chained, masks empty
  std::string dhcpServer;               // DhcpServer
  std::string primaryWins;              // HaveWins is set when either WINS server is given
  std::string secondaryWins;
  LEASETIME leaseObtained = 0;
  LEASETIME leaseExpires = 0;
};

// Results a test forces on one size-protocol query. Unset: the platform's
// own answer. A forced 0 or too-small code still writes the size needed (or
// reportedSize); a forced 0 on the filling call still fills when the buffer
// is large enough.
struct ForcedResults {
  std::optional<DWORD> sizeQuery;  // the call with no buffer
  std::optional<DWORD> fill;       // the call with a buffer
  std::optional<ULONG> reportedSize;  // the size written back instead of the true one
};

// One entry of the interface table (GetInterfaceInfo).
struct InterfaceEntry {
  ULONG index = 0;
  std::u16string name;  // at most 127 units are copied, always terminated
};

struct HostParameters {
  std::string hostName;
  std::string domainName;
  std::vector<std::string> dnsServers;  // DnsServerList, chained; CurrentDnsServer is the first
  UINT nodeType = HYBRID_NODETYPE;
  std::string scopeId;
  UINT enableRouting = 0;
  UINT enableProxy = 0;
  UINT enableDns = 0;
};

// One statistics record and whether the query succeeds: a result other
// than 0 leaves the caller's record untouched.
template <typename Record>
struct Counters {
  Record record{};
  DWORD result = NO_ERROR;
};

struct ProcessStart {
  std::u16string application;
  std::u16string commandLine;
  bool operator==(const ProcessStart&) const = default;
};

class Network {
 public:
  // Back to an empty device: no adapters, every call succeeding, empty
  // logs, every hook cleared. Also routes CreateProcess into the start log.
  void Reset();

  // ---- IP Helper ----
  std::vector<Adapter> adapters;
  ForcedResults forcedAdaptersInfo;
  ForcedResults forcedNetworkParams;
  ForcedResults forcedInterfaceInfo;

  HostParameters networkParams;

  // The interface table. Unset: one entry per adapter (its index, its name
  // widened byte by byte).
  std::optional<std::vector<InterfaceEntry>> interfaces;
  // NumAdapters as written into the table; unset: the entries' count.
  std::optional<LONG> reportedInterfaceCount;
  // GetAdapterIndex's map. Unset: each adapter's widened name to its index.
  // A name the map does not hold leaves the caller's index as it was.
  std::optional<std::map<std::u16string, ULONG>> adapterIndexByName;

  // Run on every GetAdaptersInfo before it answers (e.g. to hold up the
  // panel's first fill).
  std::function<void(Network&)> onAdaptersInfo;

  DWORD renewResult = NO_ERROR;
  DWORD releaseResult = NO_ERROR;
  // The device's notice each call posts, as the live calls tell what did
  // not happen (device/core/notice.h); empty: none.
  std::u16string renewNotice;
  std::u16string releaseNotice;
  // Run on every IpRenewAddress / IpReleaseAddress with the entry's index,
  // before the result is returned (e.g. to give the adapter a fresh lease).
  std::function<void(Network&, ULONG index)> onRenew;
  std::function<void(Network&, ULONG index)> onRelease;

  Counters<MIB_IPSTATS> ipStatistics;
  Counters<MIB_ICMP> icmpStatistics;
  Counters<MIB_TCPSTATS> tcpStatistics;
  Counters<MIB_UDPSTATS> udpStatistics;

  // ---- Sockets ----
  int startupResult = 0;          // WSAStartup's result
  int hostNameResult = 0;         // gethostname's result; 0 copies socketHostName
  std::string socketHostName;     // what gethostname writes
  // gethostbyname: unset answers null; otherwise an entry with these IPv4
  // addresses (dotted text), possibly none.
  std::optional<std::vector<std::string>> hostAddresses;
  // WSAStartup calls that succeeded and are not yet matched by WSACleanup.
  int OpenSocketSessions() const { return openSessions_; }

  // ---- Logs ----
  // Every call, one readable line each, in order: "GetAdaptersInfo size",
  // "GetAdaptersInfo fill", "GetNetworkParams size", "GetNetworkParams fill",
  // "GetInterfaceInfo size", "GetInterfaceInfo fill", "GetAdapterIndex eth0",
  // "IpRenewAddress 2", "IpReleaseAddress 2", "GetIpStatistics",
  // "GetIcmpStatistics", "GetTcpStatistics", "GetUdpStatistics",
  // "WSAStartup 0x0101", "gethostname", "gethostbyname NAME",
  // "inet_ntoa 198.18.0.5", "WSACleanup".
  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // Every CreateProcess since the last Reset, none of them launched.
  const std::vector<ProcessStart>& ProcessStarts() const { return starts_; }

  // For the simulated calls themselves.
  void Log(std::string line) { calls_.push_back(std::move(line)); }
  void SessionOpened() { ++openSessions_; }
  bool SessionClosed();

 private:
  friend Network& TheNetwork();
  Network() = default;
  void RouteProcessStarts();

  std::vector<std::string> calls_;
  std::vector<ProcessStart> starts_;
  int openSessions_ = 0;
};

// The one simulated device of this process. Its first use also routes
// CreateProcess into the start log, so no test starts a real program.
Network& TheNetwork();

}  // namespace dev::sim
