// The host-wide parameters behind GetNetworkParams, and how they are laid
// into the platform's record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/net/text_tables.h"
#include "platform/iphelper.h"

namespace dev::net {

struct HostParams {
  std::string hostName;  // as the system has it, possibly with a domain
  ResolverConfig resolver;
  std::vector<uint32_t> servers;  // the DNS servers to show
  bool forwarding = false;
  bool haveWins = false;  // some adapter's lease names NetBIOS name servers
};

// The servers of resolv.conf, or, when it names only systemd-resolved's
// local stub, those of resolved's upstream list.
std::vector<uint32_t> DnsServers(const ResolverConfig& main, const std::optional<ResolverConfig>& upstream);

// The parameters of this moment; haveWins only when asked for, since it
// means looking up every adapter's lease.
std::optional<HostParams> CurrentHostParams(bool withWins = true);

// Bytes the record needs: the record and an entry for every server past the
// first.
size_t ParamsSize(size_t servers);

// Writes the record into a buffer of at least ParamsSize bytes. The node
// type is hybrid when a WINS server is known, broadcast otherwise, as the
// platform sets it; the host name and domain are showable text.
void WriteParams(const HostParams& params, FIXED_INFO* out);

}  // namespace dev::net
