// How often device/net looks at the system. The screen looks afresh at
// every query: its folders are watched and its mirror of the kernel's
// tables is kept current by notifications. A readout that ends at once
// looks once: each folder is listed and each table dumped at most once for
// the run, with no watch and no notification socket, so that nothing is
// left to tear down when it ends.
#pragma once

namespace dev::net {

enum class Looks { kEveryQuery, kOnce };

}  // namespace dev::net
