// Network namespaces with many links for the benchmarks: made once, before
// any benchmark runs, by this process for itself; they end with it.
#pragma once

#include <map>

namespace bench_net {

// Makes a namespace with the given number of veth links (each with an IPv4
// address on 198.18.0.0/15, and a default route) for each count; returns
// false if one cannot be made. The process goes back to its own namespace.
bool MakeLabs(std::initializer_list<int> linkCounts);

// Enters the namespace made for that count.
void EnterLab(int linkCount);

}  // namespace bench_net
