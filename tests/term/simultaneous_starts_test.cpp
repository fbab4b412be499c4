// Many starts of Pelmora at the same moment, by one user with one run-time
// directory: exactly one keeps running, every other brings it forward and
// ends with exit code 0, round after round; a running instance killed by
// SIGKILL never keeps the next start from running; and an instance in
// another network namespace runs beside the first.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/temp_folder.h"
#include "tests/term/pty_pelmora.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using term_test::PtyPelmora;

constexpr int kStarts = 20;
constexpr int kRounds = 4;
// Far beyond what a start needs on a loaded machine.
constexpr auto kSettle = 15s;

class SimultaneousStarts : public ::testing::Test {
 protected:
  // Starts that all wait for one moment to exec: when the last write end
  // of a pipe closes, they all wake.
  std::vector<std::unique_ptr<PtyPelmora>> StartTogether(int count) {
    int go[2];
    EXPECT_EQ(::pipe2(go, O_CLOEXEC), 0);
    std::vector<std::unique_ptr<PtyPelmora>> starts;
    for (int i = 0; i < count; ++i)
      starts.push_back(std::make_unique<PtyPelmora>(PELMORA_ON_SIM, runtime_.string(), std::vector<std::string>{}, [go] {
        ::close(go[1]);
        pollfd p{go[0], POLLIN, 0};
        return ::poll(&p, 1, 30000) == 1;
      }));
    ::close(go[1]);
    ::close(go[0]);
    return starts;
  }

  // Of those started: the ones that show the panel and run on. Every other
  // must have ended with exit code 0.
  std::vector<PtyPelmora*> Survivors(const std::vector<std::unique_ptr<PtyPelmora>>& starts) {
    std::vector<PtyPelmora*> running;
    for (const auto& start : starts) {
      const std::optional<int> status = start->WaitForEnd(0ms);
      if (!status && start->WaitForText("Stats...", 0ms)) {
        running.push_back(start.get());
        continue;
      }
      const std::optional<int> ended = status ? status : start->WaitForEnd(kSettle);
      EXPECT_TRUE(ended && WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0)
          << "a start that found the running instance ends with 0 (status " << (ended ? *ended : -1) << ")";
    }
    return running;
  }

  // Waits until every start has either ended or shown the panel.
  void Settle(const std::vector<std::unique_ptr<PtyPelmora>>& starts) {
    const auto deadline = std::chrono::steady_clock::now() + kSettle;
    for (const auto& start : starts) {
      while (std::chrono::steady_clock::now() < deadline && !start->WaitForText("Stats...", 0ms) &&
             !start->WaitForEnd(20ms)) {
      }
    }
    // A start that shows the panel has claimed it alone; a little more
    // time lets any second claimer show itself too.
    for (const auto& start : starts) start->WaitForEnd(100ms);
  }

  const test::TempFolder runtime_{"starts"};
};

TEST_F(SimultaneousStarts, OneRunsEveryOtherBringsItForwardAndEndsWithZero) {
  std::unique_ptr<PtyPelmora> running;
  for (int round = 0; round < kRounds; ++round) {
    // Every other round the instance of the round before is killed first.
    const bool killed = running && round % 2 == 0;
    SCOPED_TRACE("round " + std::to_string(round) + (killed ? ", the running one killed" : ""));
    if (killed) {
      ::kill(running->pid(), SIGKILL);
      running->WaitForEnd(kSettle);
      running.reset();
    }
    auto starts = StartTogether(kStarts);
    Settle(starts);
    std::vector<PtyPelmora*> survivors = Survivors(starts);
    if (running) {
      EXPECT_TRUE(survivors.empty()) << survivors.size() << " more instances beside the running one";
      EXPECT_FALSE(running->WaitForEnd(0ms)) << "the running one runs on";
      continue;
    }
    ASSERT_EQ(survivors.size(), 1u) << "instances running";
    for (auto& start : starts)
      if (start.get() == survivors.front()) running = std::move(start);
  }
}

TEST_F(SimultaneousStarts, AnotherNetworkNamespaceRunsAnInstanceOfItsOwn) {
  ASSERT_EQ(::geteuid(), 0u) << "the terminal tests run as root, like CI";
  PtyPelmora here(PELMORA_ON_SIM, runtime_.string());
  ASSERT_TRUE(here.WaitForText("Stats...")) << here.output();
  PtyPelmora elsewhere(PELMORA_ON_SIM, runtime_.string(), {}, [] { return ::unshare(CLONE_NEWNET) == 0; });
  ASSERT_TRUE(elsewhere.WaitForText("Stats...")) << elsewhere.output();
  const std::string namespaceOfElsewhere = "/proc/" + std::to_string(elsewhere.pid()) + "/ns/net";
  PtyPelmora beside(PELMORA_ON_SIM, runtime_.string(), {}, [namespaceOfElsewhere] {
    const int ns = ::open(namespaceOfElsewhere.c_str(), O_RDONLY | O_CLOEXEC);
    return ns >= 0 && ::setns(ns, CLONE_NEWNET) == 0;
  });
  const std::optional<int> status = beside.WaitForEnd(kSettle);
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "one per namespace";
  EXPECT_FALSE(here.WaitForEnd(0ms));
  EXPECT_FALSE(elsewhere.WaitForEnd(0ms));
}

}  // namespace
