/*
 * Builds one network namespace per requested link count and lets a benchmark step into it later.
 * MakeLabs unshares, fills the fresh namespace through ip, and stores a descriptor under the
 * count; EnterLab looks that descriptor up, so MakeLabs has to run first.
 */
#include "lab_namespaces.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace bench_net {
namespace {

std::map<int, int>& Labs() {
  static std::map<int, int> labs;  // link count -> namespace descriptor
  return labs;
}

bool Populate(int links) {
  FILE* ip = popen("ip -batch - >/dev/null", "w");
  if (ip == nullptr) return false;
  for (int pair = 0; pair < links / 2; ++pair)
    std::fprintf(ip, "link add name bn%da type veth peer name bn%db\n", pair, pair);
  for (int i = 0; i < links; ++i) {
    const int host = i + 256;  // from 198.18.1.0 on, clear of the routed 198.18.0.0/24
    std::fprintf(ip, "addr add 198.%d.%d.%d/32 dev bn%d%c\n", 18 + host / 65536, (host / 256) % 256, host % 256, i / 2,
                 i % 2 ? 'b' : 'a');
  }
  std::fprintf(ip, "link set bn0a up\nlink set bn0b up\naddr add 198.18.0.1/24 dev bn0a\n"
                   "route add default via 198.18.0.254 dev bn0a onlink\n");
  return pclose(ip) == 0;
}

}  // namespace

bool MakeLabs(std::initializer_list<int> linkCounts) {
  const int home = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  if (home < 0) return false;
  bool ok = true;
  for (int n : linkCounts) {
    if (unshare(CLONE_NEWNET) != 0 || !Populate(n)) {
      ok = false;
      break;
    }
    // The open descriptor keeps the namespace alive once the next unshare, or the setns below,
    // leaves it.
    Labs()[n] = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  }
  // setns stands first in the expression so that the return home is tried even after a lab failed.
  ok = setns(home, CLONE_NEWNET) == 0 && ok;
  close(home);
  return ok;
}

void EnterLab(int linkCount) { setns(Labs().at(linkCount), CLONE_NEWNET); }

}  // namespace bench_net
