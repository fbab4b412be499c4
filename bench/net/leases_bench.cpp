// GetAdaptersInfo on 64, 1024 and 4096 links, eth0's lease held by
// dhclient, and beside it no other lease or a dhcpcd lease file for every
// other link: what the lease lookups add to a query, per adapter. The
// lease folders are private mounts of this process's own, so the
// machine's are neither read nor touched.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lab_namespaces.h"
#include "platform/iphelper.h"

namespace {

constexpr int kLinkCounts[] = {64, 1024, 4096};

// A DHCP ACK for the address, from 198.18.0.1, for an hour, with two WINS
// servers: what dhcpcd keeps as a lease file.
std::string Ack(uint32_t address) {
  std::string m(240, '\0');
  m[0] = 2;
  std::memcpy(&m[16], &address, 4);
  const unsigned char cookie[] = {99, 130, 83, 99};
  std::memcpy(&m[236], cookie, 4);
  const unsigned char options[] = {53, 1, 5, 54, 4, 198, 18, 0, 1, 51, 4, 0, 0, 0x0e, 0x10,
                                   44, 8, 198, 18, 0, 4, 198, 18, 0, 5, 255};
  m.append(reinterpret_cast<const char*>(options), sizeof options);
  return m;
}

// A lease for each of the first count of the lab's links bn0, bn1, ...:
// bnK has 198.18.1.0 + K.
int WriteLeases(int count) {
  std::filesystem::remove_all("/var/lib/dhcpcd");
  std::filesystem::create_directories("/var/lib/dhcpcd");
  for (int k = 0; k < count; ++k) {
    const int host = k + 256;
    const uint32_t address = htonl((198u << 24) | ((18u + host / 65536) << 16) | ((host / 256 % 256) << 8) | (host % 256));
    std::ofstream("/var/lib/dhcpcd/" + bench_lab::LinkName(k + 1) + ".lease", std::ios::binary) << Ack(address);
  }
  return count;
}

void FillingQuery(benchmark::State& state) {
  const int links = static_cast<int>(state.range(0));
  bench_lab::EnterLab(links);
  const int leases = WriteLeases(state.range(1) ? links - 1 : 0);
  ULONG size = 0;
  GetAdaptersInfo(nullptr, &size);
  std::vector<unsigned char> buffer(size * 2);
  ULONG have = static_cast<ULONG>(buffer.size());
  if (GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &have) != NO_ERROR)
    state.SkipWithError("filling query failed");
  int leased = 0;
  for (auto* a = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()); a != nullptr; a = a->Next) leased += a->DhcpEnabled;
  // eth0's lease is dhclient's.
  if (leased != leases + 1) state.SkipWithError("the leases were not all found");
  for (auto _ : state) {
    have = static_cast<ULONG>(buffer.size());
    if (GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &have) != NO_ERROR)
      state.SkipWithError("filling query failed");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * links);
}

// The peer: what reading every lease file once costs, as a lookup without
// a memory of them would pay on every query.
void RawLeaseReads(benchmark::State& state) {
  WriteLeases(static_cast<int>(state.range(0)) - 1);
  std::vector<std::string> paths;
  for (const auto& e : std::filesystem::directory_iterator("/var/lib/dhcpcd")) paths.push_back(e.path());
  char buf[4096];
  for (auto _ : state) {
    for (const std::string& path : paths) {
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      benchmark::DoNotOptimize(read(fd, buf, sizeof buf));
      close(fd);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
}

BENCHMARK(FillingQuery)->ArgsProduct({{64, 1024, 4096}, {0, 1}})->ArgNames({"links", "leases"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(RawLeaseReads)->Arg(64)->Arg(1024)->Arg(4096)->ArgName("links")->Unit(benchmark::kMicrosecond);

// The lease folders of this process only: tmpfs over /var/lib and /run in
// a mount namespace of its own.
bool PrivateLeaseFolders() {
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("bench-lib", "/var/lib", "tmpfs", 0, nullptr) == 0 &&
         mount("bench-run", "/run", "tmpfs", 0, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!PrivateLeaseFolders() || !bench_lab::MakeLabs({kLinkCounts[0], kLinkCounts[1], kLinkCounts[2]}, true)) {
    std::fprintf(stderr, "leases_bench: needs root to make its mount and network namespaces\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
