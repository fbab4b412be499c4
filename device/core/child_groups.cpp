#include "device/core/child_groups.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

namespace dev::core::child_groups {
namespace {

// One child command runs at a time; a few more leave room.
constexpr int kSlots = 16;

struct Slot {
  volatile sig_atomic_t leader = 0;  // 0: free
  volatile sig_atomic_t pidfd = -1;
};
Slot g_slots[kSlots];

long NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

}  // namespace

bool Remember(pid_t leader, int pidfd) {
  for (Slot& slot : g_slots) {
    if (slot.leader != 0) continue;
    slot.pidfd = pidfd;
    slot.leader = leader;
    return true;
  }
  return false;
}

void Forget(pid_t leader) {
  for (Slot& slot : g_slots)
    if (slot.leader == leader) {
      slot.leader = 0;
      slot.pidfd = -1;
    }
}

void EndAllFromSignal(int graceMs) {
  pollfd leaders[kSlots];
  int count = 0;
  for (const Slot& slot : g_slots) {
    if (slot.leader == 0) continue;
    ::kill(-slot.leader, SIGTERM);
    leaders[count++] = pollfd{slot.pidfd, POLLIN, 0};
  }
  // A leader that has ended drops out of the wait; the wait ends when all
  // have, or at the end of the grace.
  const long end = NowMs() + graceMs;
  for (int running = count; running > 0;) {
    const long left = end - NowMs();
    if (left <= 0) break;
    for (int i = 0; i < count; ++i) leaders[i].revents = 0;
    if (::poll(leaders, static_cast<nfds_t>(count), static_cast<int>(left)) == 0) break;
    for (int i = 0; i < count; ++i)
      if (leaders[i].fd >= 0 && leaders[i].revents) {
        leaders[i].fd = -1;
        --running;
      }
  }
  for (const Slot& slot : g_slots)
    if (slot.leader != 0) ::kill(-slot.leader, SIGKILL);
}

}  // namespace dev::core::child_groups
