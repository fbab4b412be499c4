// The two-call size protocol shared by GetAdaptersInfo, GetNetworkParams
// and GetInterfaceInfo: logs the call and decides whether the caller's
// buffer is filled, with forced results applied.
#pragma once

#include <optional>
#include <string>

#include "device/sim/net/network.h"

namespace dev::sim {

struct SizeQuery {
  const char* name;         // for the log: "<name> size" or "<name> fill"
  ULONG needed;             // bytes the records take
  DWORD tooSmall;           // 111, or 122 for the interface table
  std::optional<DWORD> nothingToReport;  // 232 from GetAdaptersInfo with no adapters
};

struct SizeAnswer {
  bool fill;     // the caller's buffer is to be filled
  DWORD result;
};

SizeAnswer Answer(Network& net, const SizeQuery& query, const ForcedResults& forced, const void* buffer, PULONG size);

}  // namespace dev::sim
