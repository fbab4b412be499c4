// A known simulated device for the report's tests: host parameters,
// counters, and the sections they must give.
#pragma once

#include <string>
#include <vector>

#include "device/sim/net/network.h"

namespace test {

using dev::sim::TheNetwork;

// Values that give kHostInfoSection: the flags 0 and 1 appear there as No and Yes, HYBRID_NODETYPE
// as Hybrid. A value changed here needs its line changed there.
inline dev::sim::HostParameters KnownParams() {
  dev::sim::HostParameters p;
  p.hostName = "handheld";
  // Does not appear in kHostInfoSection, whose host name stands without a domain.
  p.domainName = "oribel.example";
  p.dnsServers = {"198.18.0.53"};
  p.nodeType = HYBRID_NODETYPE;
  // Empty, so its line in the section ends right after the label's tab.
  p.scopeId = "";
  p.enableRouting = 0;
  p.enableProxy = 0;
  p.enableDns = 1;
  return p;
}

// The host-parameters section of the known device.
inline constexpr char kHostInfoSection[] =
    "  Host Name:\thandheld\n"
    "  DNS Servers:\t198.18.0.53\n"
    "  Node Type:\tHybrid\n"
    "  IP Routing:\tNo\n"
    "  WINS Proxy:\tNo\n"
    "  NetBIOS Scope ID:\t\n"
    "  NetBIOS Resolution Uses DNS: Yes\n";

// Fills each record as a row of DWORDs in declaration order, with numbers that rise by one. Every
// protocol has its own range, so a field printed on the wrong line or in the wrong section shows
// by its number.
inline void SetKnownCounters() {
  MIB_IPSTATS& ip = TheNetwork().ipStatistics.record;
  DWORD* ipFields = &ip.dwForwarding;
  // The record's 23 fields become 100 to 122: dwForwarding at i = 0 is 100, the last, the routes,
  // is 122.
  for (DWORD i = 0; i < 23; ++i) ipFields[i] = 100 + i;
  MIB_ICMP& icmp = TheNetwork().icmpStatistics.record;
  DWORD* in = &icmp.stats.icmpInStats.dwMsgs;
  DWORD* out = &icmp.stats.icmpOutStats.dwMsgs;
  // Received counts run from 10 to 22 and sent ones from 2000 to 2012, so swapped columns cannot
  // look alike.
  for (DWORD i = 0; i < 13; ++i) {
    in[i] = 10 + i;
    out[i] = 2000 + i;
  }
  MIB_TCPSTATS& tcp = TheNetwork().tcpStatistics.record;
  DWORD* tcpFields = &tcp.dwRtoAlgorithm;
  for (DWORD i = 0; i < 15; ++i) tcpFields[i] = 300 + i;
  // These two must follow the loop, which would overwrite them with 300 and 303. They are the
  // fields the section shows by a name and by a special value.
  tcp.dwRtoAlgorithm = MIB_TCP_RTO_VANJ;
  tcp.dwMaxConn = MIB_TCP_MAXCONN_DYNAMIC;
  MIB_UDPSTATS& udp = TheNetwork().udpStatistics.record;
  DWORD* udpFields = &udp.dwInDatagrams;
  for (DWORD i = 0; i < 5; ++i) udpFields[i] = 500 + i;
}

// Forwarding is expected as the bare number, not as Yes or No like the routing line of the host
// section.
inline constexpr char kIpSection[] =
    "\nIP Statistics\n"
    "  IP Forwarding: 100\n"
    "  Default TTL: 101\n"
    "  Datagrams Received: 102\n"
    "  Received Header Errors: 103\n"
    "  Received Address Errors: 104\n"
    "  Datagrams Forwarded: 105\n"
    "  Received Datagrams with Unknown Protocol: 106\n"
    "  Received Datagrams Discarded: 107\n"
    "  Received Datagrams Deliveried: 108\n"
    "  Outgoing Datagram Requests: 109\n"
    "  Outgoing Datagrams Discarded: 110\n"
    "  Transmitted Datagrams Discarded: 111\n"
    "  Num Route Datagrams Discarded: 112\n"
    "  Allowed Reassembly Time: 113\n"
    "  Datagrams Requiring Reassembly: 114\n"
    "  Datagrams Reassembled OK: 115\n"
    "  Datagrams Failed Reassembly: 116\n"
    "  Datagrams Fragmented OK: 117\n"
    "  Datagrams Failed Fragmentation: 118\n"
    "  Fragments Created: 119\n"
    "  Interfaces: 120\n"
    "  IP Addresses: 121\n"
    "  Routes in the IP Routing Table: 122\n";

// Numbers are right-aligned to ten characters in both columns. The spacing is uneven and part of
// the text: only the first row has a space before the tab between the columns, and some long
// labels have no tab after them.
inline constexpr char kIcmpSection[] =
    "\nICMP Statistics \t\t        In \t       Out\n"
    "  Number of Messages\t        10 \t      2000\n"
    "  Number of Errors\t\t        11\t      2001\n"
    "  Destination Unreachable Mess        12\t      2002\n"
    "  TTL Exceeded Messages\t        13\t      2003\n"
    "  Parameter Problem Messages        14\t      2004\n"
    "  Source Quench Messages\t        15\t      2005\n"
    "  Redirect Messages\t        16\t      2006\n"
    "  Echo Requests\t\t        17\t      2007\n"
    "  Echo Responses\t\t        18\t      2008\n"
    "  Time-stamp Requests\t        19\t      2009\n"
    "  Time-stamp Responses\t        20\t      2010\n"
    "  Address Mask Requests\t        21\t      2011\n"
    "  Address Mask Responses\t        22\t      2012\n";

// The numbers go from 302 to 304 around the maximum connections: MIB_TCP_MAXCONN_DYNAMIC is -1 as
// a DWORD, printed unsigned as 4294967295.
inline constexpr char kTcpSection[] =
    "\nTCP Statistics\n"
    "  Time-out Algorithm: Van Jacobson's\n"
    "  Minimum Time-out (ms): 301\n"
    "  Maximum Time-out (ms): 302\n"
    "  Maximum Connections: 4294967295\n"
    "  Active Opens: 304\n"
    "  Passive Opens: 305\n"
    "  Failed Connection Attempts: 306\n"
    "  Established Connections (Resets): 307\n"
    "  Established Connections (Current): 308\n"
    "  Segments Received/Transmitted: 309\n"
    "  Segments Transmitted: 310\n"
    "  Segments Retransmitted: 311\n"
    "  Incoming Errors: 312\n"
    "  Outgoing Resets: 313\n"
    "  Cumulative Connections: 314\n";

inline constexpr char kUdpSection[] =
    "\nUDP Statistics\n"
    "  Datagrams Received: 500\n"
    "  Invalid Port Datagrams: 501\n"
    "  Errors on Received Datagrams: 502\n"
    "  Datagrams Transmitted: 503\n"
    "  Entries in UDP Listener Table: 504\n";

// Unlike the sections, the error texts begin without an empty line.
inline constexpr char kIpError[] = "Oribel: error in getting ip statistics.\n";
inline constexpr char kIcmpError[] = "Oribel: error in getting icmp statistics.\n";
inline constexpr char kTcpError[] = "Oribel: error in getting tcp statistics.\n";
inline constexpr char kUdpError[] = "Oribel: error in getting udp statistics.\n";

// Three adapters: one on DHCP with two addresses and two gateways, one
// static, and one with no description whose name begins with "ppp".
inline std::vector<dev::sim::Adapter> ThreeAdapters() {
  dev::sim::Adapter dhcp;
  dhcp.name = "eth0";
  dhcp.description = "Oribel Fast Ethernet";
  dhcp.hardwareAddress = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  dhcp.index = 2;
  dhcp.dhcpEnabled = true;
  dhcp.addresses = {{"198.18.0.5", "255.255.254.0"}, {"198.18.4.7", "255.255.255.0"}};
  dhcp.gateways = {"198.18.0.1", "198.18.4.1"};
  dhcp.dhcpServer = "198.18.0.2";
  dhcp.primaryWins = "198.18.0.3";
  dhcp.secondaryWins = "198.18.0.4";
  dhcp.leaseObtained = 1000000000;
  // 86400 after leaseObtained: a lease of one day in seconds.
  dhcp.leaseExpires = 1000086400;

  dev::sim::Adapter fixed;
  fixed.name = "wlan0";
  fixed.description = "Oribel Wireless";
  // One byte instead of six, and below 0x10, so both the length and a leading zero matter when it
  // is written out.
  fixed.hardwareAddress = {0x0A};
  fixed.index = 3;
  fixed.addresses = {{"198.18.8.9", "255.255.255.0"}};
  fixed.gateways = {"198.18.8.1"};

  dev::sim::Adapter ppp;
  ppp.name = "ppp0";
  ppp.index = 4;
  ppp.type = MIB_IF_TYPE_PPP;
  // An all-ones mask: the address is a subnet of its own, and no gateway is set.
  ppp.addresses = {{"198.19.0.10", "255.255.255.255"}};
  return {dhcp, fixed, ppp};
}

// The statistics run of the known device: sockets, host parameters and
// counters.
inline void SetKnownDevice() {
  // Reset comes first, so that it cannot undo the settings below.
  TheNetwork().Reset();
  TheNetwork().adapters = ThreeAdapters();
  TheNetwork().networkParams = KnownParams();
  TheNetwork().socketHostName = "handheld";
  // The addresses of the DHCP adapter only, in its order; the other two adapters' are left out.
  TheNetwork().hostAddresses = std::vector<std::string>{"198.18.0.5", "198.18.4.7"};
  SetKnownCounters();
}

}  // namespace test
