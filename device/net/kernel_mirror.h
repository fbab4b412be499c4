// The process's mirror of the kernel's tables (kernel_tables.h): one dump
// of each at the first question, then the link, IPv4 address and IPv4
// route notifications. Every answer takes in the notifications already
// queued first, so it equals a fresh dump at that moment; a lost
// notification (the kernel's ENOBUFS, a message cut short) means all three
// tables are dumped again, a stale table means that one is.
#pragma once

#include <cstdint>

#include "device/net/kernel_tables.h"

namespace dev::net {

struct MirrorView {
  const KernelTables& tables;
  // Changes whenever the tables do, also across dumps made anew.
  uint64_t generation;
};

// The tables of this moment, in the calling thread's network namespace; null
// when the kernel cannot be read. Valid until the next call.
const MirrorView* CurrentTables();

// The kernel's address time-stamp clock (centiseconds since boot), which
// address lifetimes are counted on.
uint32_t SinceBootCentiseconds();

}  // namespace dev::net
