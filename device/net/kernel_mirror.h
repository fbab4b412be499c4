// The process's mirror of the kernel's tables (kernel_tables.h): one dump
// of each at the first question, then the link, IPv4 address and IPv4
// route notifications. Every answer takes in the notifications already
// queued first, so it equals a fresh dump at that moment; a lost
// notification (the kernel's ENOBUFS, a message cut short) means all three
// tables are dumped again, a stale table means that one is.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "device/net/kernel_tables.h"
#include "device/net/netlink_dump.h"

namespace dev::net {

struct MirrorView {
  const KernelTables& tables;
  // Changes whenever the tables do, also across dumps made anew.
  uint64_t generation;
};

class KernelMirror {
 public:
  KernelMirror();
  ~KernelMirror();
  KernelMirror(const KernelMirror&) = delete;
  KernelMirror& operator=(const KernelMirror&) = delete;

  // The tables of this moment, in the calling thread's network namespace;
  // null when the kernel cannot be read. Valid until the next call.
  const MirrorView* Now();

 private:
  bool Start(ino_t space);
  bool TakeQueued();
  bool DumpAll();
  bool DumpTables();
  bool DumpAddresses();
  bool DumpRoutes();

  MnlSocket socket_;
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
