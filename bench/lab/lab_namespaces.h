// Network namespaces with many links for the benchmarks, made by this
// process for itself, each when it is first entered (a run that measures
// only some link counts does not wait for the others); they end with it.
//
// A lab of n links lists n adapters: eth0, a veth whose other end is in a
// server namespace of the lab's own, and n - 1 links bn0, bn1, ... (veth
// pairs), each with a hardware address of its own and an IPv4 address on
// 198.18.0.0/15. With DHCP, dnsmasq serves eth0 from the server side and
// dhclient holds its lease, which also brings the default route through
// eth0; both run in mount namespaces of the benchmark's own, whose lease
// folders, run folder and resolv.conf are private, so nothing of the
// machine's is read or written.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace bench_lab {

// Readies a lab for each count, to be made when first entered; false (with
// the reason on standard error) when this process cannot make labs.
bool MakeLabs(std::initializer_list<int> linkCounts, bool dhcp);

// Enters the network (and mount) namespace of the lab for that count,
// made first if it is not yet (a lab that cannot be made ends the process
// with the reason on standard error); what this process starts from then
// on runs in it.
void EnterLab(int linkCount);

// The hardware address of the adapter at that place in index order (0:
// eth0) as Pelmora shows it ("02-1A-2B-3C-4D-5E"), and the link's name.
std::string HardwareText(int adapter);
std::string LinkName(int adapter);

// Runs a command to its end, its standard streams on /dev/null; whether it
// ended with status 0.
bool RunQuietly(const std::vector<std::string>& argv);

}  // namespace bench_lab
