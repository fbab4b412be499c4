// Waits that may last: they end when a descriptor is ready or at their
// deadline, never early for a signal, and once they have lasted a moment
// the device shows it is busy until the outermost call returns.
#include "device/core/wait.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "device/core/busy.h"
#include "device/core/child_process.h"

namespace {

namespace busy = dev::core::busy;
using dev::core::PauseUntil;
using dev::core::WaitClock;
using dev::core::WaitReady;
using namespace std::chrono_literals;

std::vector<bool> g_marks;  // the mark's state at every redraw

class Waits : public ::testing::Test {
 protected:
  void SetUp() override {
    g_marks.clear();
    busy::SetRedraw([] { g_marks.push_back(busy::Shown()); });
  }
  void TearDown() override { busy::SetRedraw(nullptr); }
};

TEST_F(Waits, EndsWhenADescriptorIsReadyOrAtTheDeadline) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  pollfd readable{ends[0], POLLIN, 0};
  EXPECT_FALSE(WaitReady({&readable, 1}, WaitClock::now() + 20ms));
  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  EXPECT_TRUE(WaitReady({&readable, 1}, WaitClock::time_point::max()));
  EXPECT_TRUE(readable.revents & POLLIN);
  ::close(ends[0]);
  ::close(ends[1]);
}

// A signal whose handler returns (a resize, say) interrupts poll: the wait
// goes on to its deadline.
TEST_F(Waits, ASignalThatIsHandledDoesNotEndAWaitEarly) {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  struct sigaction saved {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &saved), 0);  // no SA_RESTART
  const pid_t self = ::getpid();
  std::thread interrupter([self] {
    std::this_thread::sleep_for(30ms);
    ::kill(self, SIGUSR1);
  });
  const auto start = WaitClock::now();
  PauseUntil(start + 150ms);
  EXPECT_GE(WaitClock::now() - start, 150ms);
  interrupter.join();
  ::sigaction(SIGUSR1, &saved, nullptr);
}

TEST_F(Waits, AShortWaitShowsNothing) {
  PauseUntil(WaitClock::now() + 10ms);
  EXPECT_TRUE(dev::core::RunChild({{"/bin/true"}, std::nullopt, 0}, 5s).Succeeded());
  EXPECT_TRUE(g_marks.empty());
  EXPECT_FALSE(busy::Shown());
}

// Shown once a wait (here a child that runs for a while) has lasted a
// moment, while it still waits; taken away when it returns.
TEST_F(Waits, ALongWaitShowsTheMarkWhileItLasts) {
  EXPECT_TRUE(dev::core::RunChild({{"/bin/sleep", "0.4"}, std::nullopt, 0}, 5s).Succeeded());
  EXPECT_EQ(g_marks, (std::vector<bool>{true, false}));
  EXPECT_FALSE(busy::Shown());
}

// Waits inside one call count from the call's start, and the mark stays
// until the call itself returns.
TEST_F(Waits, WaitsInsideOneCallShareItsMark) {
  {
    busy::Call call;
    PauseUntil(WaitClock::now() + 100ms);
    EXPECT_TRUE(g_marks.empty());
    PauseUntil(WaitClock::now() + 100ms);  // 200 ms into the call
    EXPECT_EQ(g_marks, (std::vector<bool>{true}));
    PauseUntil(WaitClock::now() + 10ms);
    EXPECT_EQ(g_marks, (std::vector<bool>{true}));
  }
  EXPECT_EQ(g_marks, (std::vector<bool>{true, false}));
}

// The stop key as a test gives it: bytes on a pipe, "s" the stop key.
int g_keys[2] = {-1, -1};
std::atomic<int> g_takes{0};

int KeysDescriptor() { return g_keys[0]; }

bool TakeStopKey() {
  ++g_takes;
  char typed[16];
  const ssize_t n = ::read(g_keys[0], typed, sizeof typed);
  return n > 0 && std::string_view(typed, static_cast<size_t>(n)).find('s') != std::string_view::npos;
}

class StopKeys : public Waits {
 protected:
  void SetUp() override {
    Waits::SetUp();
    ASSERT_EQ(::pipe(g_keys), 0);
    g_takes = 0;
    dev::core::SetStopKeys(KeysDescriptor, TakeStopKey);
  }
  void TearDown() override {
    dev::core::SetStopKeys(nullptr, nullptr);
    for (int& fd : g_keys) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    Waits::TearDown();
  }
  static void Type(const char* keys) {
    ASSERT_EQ(::write(g_keys[1], keys, strlen(keys)), static_cast<ssize_t>(strlen(keys)));
  }
};

TEST_F(StopKeys, TheStopKeyEndsThePauseOtherKeysAreTakenAndDropped) {
  Type("ab");
  std::thread typist([] {
    while (g_takes == 0) std::this_thread::sleep_for(1ms);
    Type("s");
  });
  EXPECT_TRUE(dev::core::PauseUnlessStopped(WaitClock::now() + 10s));
  typist.join();
  EXPECT_EQ(g_takes, 2) << "the other keys taken first, then the stop key";
  // Without a key, the pause lasts to its deadline; so it does where no
  // keys are read, and on a descriptor that hung up, which is not spun on.
  EXPECT_FALSE(dev::core::PauseUnlessStopped(WaitClock::now() + 30ms));
  ::close(g_keys[1]);
  g_keys[1] = -1;
  g_takes = 0;
  EXPECT_FALSE(dev::core::PauseUnlessStopped(WaitClock::now() + 100ms));
  EXPECT_LE(g_takes, 1);
  dev::core::SetStopKeys(nullptr, nullptr);
  const auto start = WaitClock::now();
  EXPECT_FALSE(dev::core::PauseUnlessStopped(start + 30ms));
  EXPECT_GE(WaitClock::now() - start, 30ms);
}

}  // namespace
