// A DHCP client's command as Renew runs it (dev::net::RunCommand: a clean
// environment, its own process group, its end seen by its pidfd) beside
// the least a program can do to run one (posix_spawn, then a blocking
// waitpid): a trivial command, and one that takes 3 ms as a dhcpcd
// renewal can. The ratio is Run's time over the peer's.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "device/net/client_command.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kTrivial = {"/bin/true"};
const std::vector<std::string> kThreeMilliseconds = {"/bin/sleep", "0.003"};

void ClientCommand(benchmark::State& state, const std::vector<std::string>& command) {
  for (auto _ : state)
    if (!dev::net::RunCommand(command, 5s).Succeeded()) return state.SkipWithError("the command failed");
}

void PosixSpawnAndWaitpid(benchmark::State& state, const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
      return state.SkipWithError("posix_spawn failed");
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
}

BENCHMARK_CAPTURE(ClientCommand, trivial, kTrivial)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PosixSpawnAndWaitpid, trivial, kTrivial)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClientCommand, three_ms, kThreeMilliseconds)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PosixSpawnAndWaitpid, three_ms, kThreeMilliseconds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
