// The process's mirror of the kernel's tables (kernel_tables.h): one dump
// of each at the first question (IPv4 and IPv6 addresses in one), then the
// link, address and route notifications of both families. Every answer
// takes in the notifications already queued first, so it equals a fresh
// dump at that moment; a lost notification (the kernel's ENOBUFS, a
// message cut short) means every table is dumped again, a stale table
// means that one is. A mirror that looks once (look_rate.h) dumps at its first
// question only and subscribes to nothing: its answer stays the same for
// the run. One that looks once holds what its scope says: a link named by
// the run alone, with its addresses and the routes through it, if the link
// is there and is an adapter (else every link, as any other). Either kind
// holds and follows IPv4 alone for a run that shows no IPv6.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/net/kernel_tables.h"
#include "device/net/look_rate.h"
#include "device/net/netlink_dump.h"

namespace dev::net {

struct MirrorView {
  const KernelTables& tables;
  // Changes whenever the tables do, also across dumps made anew.
  uint64_t generation;
};

// What of the kernel's tables a mirror holds.
struct TableScope {
  std::string onlyLink;  // empty: every link; a mirror that looks once only
  bool ipv6 = true;
};

class KernelMirror {
 public:
  explicit KernelMirror(Looks looks = Looks::kEveryQuery, TableScope scope = {});
  ~KernelMirror();
  KernelMirror(const KernelMirror&) = delete;
  KernelMirror& operator=(const KernelMirror&) = delete;

  // The tables of this moment, in the calling thread's network namespace;
  // null when the kernel cannot be read. Valid until the next call.
  const MirrorView* Now();

  // Whether its tables hold every link, not one alone (TableScope).
  bool SeesEveryLink() const { return scope_.onlyLink.empty(); }

 private:
  bool Start(ino_t space);
  bool TakeQueued();
  bool DumpAll();
  bool DumpTables();
  bool DumpOnlyLink();
  bool DumpAddressesAndRoutes();
  DumpRequest Asked(DumpRequest every) const;
  bool DumpAddresses();
  bool DumpAddresses4();
  bool DumpAddresses6();
  bool DumpRoutes();
  bool DumpRoutes6();
  bool DumpOn(const DumpRequest& request, const ChunkHandler& onChunk, const std::function<void()>& onRestart);
  template <typename T>
  std::optional<std::vector<T>> Records(const DumpRequest& request,
                                        std::vector<T> (*parse)(std::span<const unsigned char>));

  const Looks looks_;
  const TableScope scope_;
  uint32_t onlyIndex_ = 0;  // of the link held alone; 0: every link
  MnlSocket socket_;
  std::unique_ptr<DumpChannel> dumps_;  // of this namespace: one for every dump
  ino_t space_ = 0;
  uint64_t starts_ = 0;
  TableMirror mirror_;
  std::optional<MirrorView> view_;
  std::vector<unsigned char> buffer_;
};

// The state's mirror's tables of this moment (KernelMirror::Now).
const MirrorView* CurrentTables();

// The kernel's address time-stamp clock (centiseconds since boot), which
// address lifetimes are counted on.
uint32_t SinceBootCentiseconds();

}  // namespace dev::net
