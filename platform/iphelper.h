// The IP Helper as the program calls it: adapters, host parameters, the
// interface table, lease renewal and release, protocol counters.
#pragma once

#include "platform/core.h"

// Declares the records and calls through which the program reads adapter, host and protocol data,
// with plain numeric status codes as results and NO_ERROR as zero. Two kinds of query appear.
// Those with a length pointer fill a buffer whose size the caller must find out first, while the
// statistics calls fill one record of fixed size. Lists inside the records are chained by
// pointers, so a filled buffer has to stay allocated as long as its lists are walked.
#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8
#define MAX_HOSTNAME_LEN 128
#define MAX_DOMAIN_NAME_LEN 128
#define MAX_SCOPE_ID_LEN 256
#define MAX_ADAPTER_NAME 128

#define NO_ERROR 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_ACCESS_DENIED 5
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_GEN_FAILURE 31
#define ERROR_NOT_SUPPORTED 50
#define ERROR_INVALID_PARAMETER 87
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_INVALID_DATA 13
#define ERROR_NO_DATA 232
#define ERROR_CANCELLED 1223
#define ERROR_TIMEOUT 1460

#define MIB_IF_TYPE_OTHER 1
#define MIB_IF_TYPE_ETHERNET 6
#define MIB_IF_TYPE_TOKENRING 9
#define MIB_IF_TYPE_FDDI 15
#define MIB_IF_TYPE_PPP 23
#define MIB_IF_TYPE_LOOPBACK 24
#define MIB_IF_TYPE_SLIP 28
#define IF_TYPE_IEEE80211 71
#define IF_TYPE_TUNNEL 131

#define BROADCAST_NODETYPE 1
#define PEER_TO_PEER_NODETYPE 2
#define MIXED_NODETYPE 4
#define HYBRID_NODETYPE 8

#define MIB_TCP_RTO_OTHER 1
#define MIB_TCP_RTO_CONSTANT 2
#define MIB_TCP_RTO_RSRE 3
#define MIB_TCP_RTO_VANJ 4
// All 32 bits set, the mark for a connection limit that is not fixed. AppendTcpStatistics prints
// dwMaxConn as a plain number, so this value shows as 4294967295.
#define MIB_TCP_MAXCONN_DYNAMIC ((DWORD)-1)

// Lease times are signed 32-bit counts of seconds since 1970-01-01 GMT.
typedef int32_t LEASETIME;

struct IP_ADDRESS_STRING {
  char String[4 * 4];
};
typedef IP_ADDRESS_STRING IP_MASK_STRING;

// One node of an address list. The first node is embedded in the owning record and later ones are
// reached through Next until it is null, so a walk has to handle the head as well as the chain.
struct IP_ADDR_STRING {
  IP_ADDR_STRING* Next;
  IP_ADDRESS_STRING IpAddress;
  IP_MASK_STRING IpMask;
  DWORD Context;
};
typedef IP_ADDR_STRING* PIP_ADDR_STRING;

struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO* Next;
  DWORD ComboIndex;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
  // Number of bytes in use in Address, which has room for 8; an Ethernet address takes 6.
  UINT AddressLength;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD Index;
  UINT Type;
  UINT DhcpEnabled;
  PIP_ADDR_STRING CurrentIpAddress;
  IP_ADDR_STRING IpAddressList;
  IP_ADDR_STRING GatewayList;
  IP_ADDR_STRING DhcpServer;
  // The two WINS entries below carry meaning only when this is nonzero.
  BOOL HaveWins;
  IP_ADDR_STRING PrimaryWinsServer;
  IP_ADDR_STRING SecondaryWinsServer;
  LEASETIME LeaseObtained;
  LEASETIME LeaseExpires;
};
typedef IP_ADAPTER_INFO* PIP_ADAPTER_INFO;

struct FIXED_INFO {
  char HostName[MAX_HOSTNAME_LEN + 4];
  char DomainName[MAX_DOMAIN_NAME_LEN + 4];
  PIP_ADDR_STRING CurrentDnsServer;
  // Head of the DNS list, held by value. Further servers hang off Next, which is why the size
  // GetNetworkParams asks for can exceed sizeof(FIXED_INFO).
  IP_ADDR_STRING DnsServerList;
  UINT NodeType;
  char ScopeId[MAX_SCOPE_ID_LEN + 4];
  UINT EnableRouting;
  UINT EnableProxy;
  UINT EnableDns;
};
typedef FIXED_INFO* PFIXED_INFO;

struct IP_ADAPTER_INDEX_MAP {
  ULONG Index;
  WCHAR Name[MAX_ADAPTER_NAME];
};
typedef IP_ADAPTER_INDEX_MAP* PIP_ADAPTER_INDEX_MAP;

struct IP_INTERFACE_INFO {
  LONG NumAdapters;
  // Declared with one element but used as a run of NumAdapters entries, so the buffer must be
  // sized by the call and not by sizeof.
  IP_ADAPTER_INDEX_MAP Adapter[1];
};
typedef IP_INTERFACE_INFO* PIP_INTERFACE_INFO;

struct MIB_IPSTATS {
  DWORD dwForwarding;
  DWORD dwDefaultTTL;
  DWORD dwInReceives;
  DWORD dwInHdrErrors;
  DWORD dwInAddrErrors;
  DWORD dwForwDatagrams;
  DWORD dwInUnknownProtos;
  DWORD dwInDiscards;
  DWORD dwInDelivers;
  DWORD dwOutRequests;
  DWORD dwRoutingDiscards;
  DWORD dwOutDiscards;
  DWORD dwOutNoRoutes;
  DWORD dwReasmTimeout;
  DWORD dwReasmReqds;
  DWORD dwReasmOks;
  DWORD dwReasmFails;
  DWORD dwFragOks;
  DWORD dwFragFails;
  DWORD dwFragCreates;
  DWORD dwNumIf;
  DWORD dwNumAddr;
  DWORD dwNumRoutes;
};
typedef MIB_IPSTATS* PMIB_IPSTATS;

struct MIBICMPSTATS {
  DWORD dwMsgs;
  DWORD dwErrors;
  DWORD dwDestUnreachs;
  DWORD dwTimeExcds;
  DWORD dwParmProbs;
  DWORD dwSrcQuenchs;
  DWORD dwRedirects;
  DWORD dwEchos;
  DWORD dwEchoReps;
  DWORD dwTimestamps;
  DWORD dwTimestampReps;
  DWORD dwAddrMasks;
  DWORD dwAddrMaskReps;
};

// The same thirteen counters twice, so one field offset serves both directions.
struct MIBICMPINFO {
  MIBICMPSTATS icmpInStats;
  MIBICMPSTATS icmpOutStats;
};

struct MIB_ICMP {
  MIBICMPINFO stats;
};
typedef MIB_ICMP* PMIB_ICMP;

struct MIB_TCPSTATS {
  DWORD dwRtoAlgorithm;
  DWORD dwRtoMin;
  DWORD dwRtoMax;
  DWORD dwMaxConn;
  DWORD dwActiveOpens;
  DWORD dwPassiveOpens;
  DWORD dwAttemptFails;
  DWORD dwEstabResets;
  DWORD dwCurrEstab;
  DWORD dwInSegs;
  DWORD dwOutSegs;
  DWORD dwRetransSegs;
  DWORD dwInErrs;
  DWORD dwOutRsts;
  DWORD dwNumConns;
};
typedef MIB_TCPSTATS* PMIB_TCPSTATS;

struct MIB_UDPSTATS {
  DWORD dwInDatagrams;
  DWORD dwNoPorts;
  DWORD dwInErrors;
  DWORD dwOutDatagrams;
  DWORD dwNumAddrs;
};
typedef MIB_UDPSTATS* PMIB_UDPSTATS;

// These sizes are the field counts times 4 bytes: 23, 26, 15 and 5 counters. A field added,
// dropped or widened stops the build here instead of shifting every later counter.
static_assert(sizeof(MIB_IPSTATS) == 92, "MIB_IPSTATS is 92 bytes");
static_assert(sizeof(MIB_ICMP) == 104, "MIB_ICMP is 104 bytes");
static_assert(sizeof(MIB_TCPSTATS) == 60, "MIB_TCPSTATS is 60 bytes");
static_assert(sizeof(MIB_UDPSTATS) == 20, "MIB_UDPSTATS is 20 bytes");

DWORD GetAdaptersInfo(PIP_ADAPTER_INFO pAdapterInfo, PULONG pOutBufLen);
// The length is in bytes and works both ways: room offered on entry, room needed on return when
// the result is ERROR_BUFFER_OVERFLOW.
DWORD GetNetworkParams(PFIXED_INFO pFixedInfo, PULONG pOutBufLen);
DWORD GetInterfaceInfo(PIP_INTERFACE_INFO pIfTable, PULONG dwOutBufLen);
DWORD GetAdapterIndex(LPWSTR AdapterName, PULONG IfIndex);
DWORD IpRenewAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo);
DWORD IpReleaseAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo);
DWORD GetIpStatistics(PMIB_IPSTATS pStats);
DWORD GetIcmpStatistics(PMIB_ICMP pStats);
DWORD GetTcpStatistics(PMIB_TCPSTATS pStats);
DWORD GetUdpStatistics(PMIB_UDPSTATS pStats);
