// SIGINT, SIGTERM and SIGHUP end Pelmora whatever it waits on: blocked in
// a read of a FIFO, in a child command, in a modal dialog, in the wait for
// a renewed lease, or at start-up. Each ends it as a normal end (exit code
// 1) within a bound, with the terminal's modes as they were and its
// screen, cursor and keypad restored, the registry's socket removed, and
// the child command's whole process group ended. So does every other
// signal whose default is to end the process (SIGQUIT, SIGPIPE, SIGUSR1,
// the real-time signals, ...).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/live_group.h"
#include "tests/temp_folder.h"
#include "tests/term/pty_pelmora.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using term_test::PtyPelmora;

// The design ends in well under 100 ms; this bound only has to hold on a
// loaded machine.
constexpr auto kEndBound = 2s;

// The normal-screen and visible-cursor sequences of xterm-256color, which
// the end writes to put the terminal back.
constexpr char kMainScreen[] = "\033[?1049l";
constexpr char kCursorShown[] = "\033[?25h";

std::string Contents(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A FIFO has a reader once a writer can open it without blocking.
bool HasReader(const fs::path& fifo) {
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds bound = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ::usleep(2000);
  }
  return true;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// One kind of wait: the options that make Pelmora block in it, what to
// type to get there, and how to know it is there.
struct Wait {
  const char* name;
  std::vector<std::string> options;  // "PATH" stands for the case's file
  std::string keys;
  std::function<bool(PtyPelmora&, const fs::path&)> arrived;
  bool startsChild = false;
};

const Wait kWaits[] = {
    {"at start-up, reading a FIFO", {"--start-reads", "PATH"}, "",
     [](PtyPelmora&, const fs::path& p) { return Eventually([&] { return HasReader(p); }); }},
    {"in Renew, reading a FIFO", {"--renew-reads", "PATH"}, "\t\t\r",
     [](PtyPelmora&, const fs::path& p) { return Eventually([&] { return HasReader(p); }); }},
    {"in Renew, running a child command", {"--renew-runs", "PATH"}, "\t\t\r",
     [](PtyPelmora&, const fs::path& p) { return Eventually([&] { return !Contents(p).empty(); }); }, true},
    // The busy mark reaches the terminal while the wait goes on.
    {"in Renew, waiting for the renewed lease", {"--renew-waits", "PATH"}, "\t\t\r",
     [](PtyPelmora& pelmora, const fs::path& p) {
       return Eventually([&] { return fs::exists(p); }) && pelmora.WaitForText("Please wait...");
     }},
    {"in the statistics dialog", {}, "\t\t\t\t\r",
     [](PtyPelmora& pelmora, const fs::path&) { return pelmora.WaitForText("Host Info"); }},
};

class EndingSignals : public ::testing::Test {
 protected:
  // Sends the signal to a Pelmora in the wait and checks that it ended as
  // a normal end within the bound, with everything undone; how long it took.
  std::chrono::microseconds EndIn(int signal, const Wait& wait) {
    const fs::path file = runtime_ / "blocks-here";
    fs::remove(file);
    if (wait.options.size() > 1 && wait.options[0].find("reads") != std::string::npos) {
      EXPECT_EQ(::mkfifo(file.c_str(), 0600), 0);
    }
    std::vector<std::string> options = wait.options;
    for (std::string& o : options)
      if (o == "PATH") o = file;

    PtyPelmora pelmora(PELMORA_ON_SIM, runtime_.string(), options);
    if (!wait.keys.empty()) {
      EXPECT_TRUE(pelmora.WaitForText("Stats...")) << pelmora.output();
      pelmora.Type(wait.keys);
    }
    if (!wait.arrived(pelmora, file)) {
      ADD_FAILURE() << "never arrived: " << pelmora.output();
      return {};
    }
    // A writer that stays, so that a FIFO read blocks in read(2), not open(2).
    const int writer = fs::is_fifo(file) ? ::open(file.c_str(), O_WRONLY | O_NONBLOCK) : -1;
    pelmora.ForgetOutput();

    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(::kill(pelmora.pid(), signal), 0);
    const std::optional<int> status = pelmora.WaitForEnd(kEndBound);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - sent);
    if (writer >= 0) ::close(writer);
    if (!status) {
      ADD_FAILURE() << "still running " << kEndBound.count() << " s after the signal";
      return took;
    }
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status;
    EXPECT_TRUE(SameModes(pelmora.Modes(), pelmora.ModesBeforeStart())) << "the terminal's modes as they were";
    EXPECT_NE(pelmora.output().find(kMainScreen), std::string::npos) << "back to the main screen";
    EXPECT_NE(pelmora.output().find(kCursorShown), std::string::npos) << "the cursor shown";
    EXPECT_TRUE(fs::is_empty(runtime_ / "pelmora")) << "the registry's socket and claim removed";
    if (wait.startsChild) {
      const pid_t group = std::stoi(Contents(file));
      EXPECT_TRUE(test_support::GroupEnds(group)) << "the child command's group ended";
    }
    return took;
  }

  const test::TempFolder runtime_{"ending"};
};

TEST_F(EndingSignals, EndEveryWaitAsANormalEndWithinTheBound) {
  std::chrono::microseconds slowest{0};
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const Wait& wait : kWaits) {
      SCOPED_TRACE(std::string(strsignal(signal)) + " " + wait.name);
      slowest = std::max(slowest, EndIn(signal, wait));
    }
  }
  std::cout << "slowest end after an ending signal: " << slowest.count() << " us\n";
}

// Every other signal whose default is to end the process ends Pelmora as
// the three do, in the wait that has the most to undo: a child command's
// group, the screen, the claim.
TEST_F(EndingSignals, EveryOtherSignalThatWouldEndItEndsItTheSameWay) {
  std::vector<int> signals = {SIGQUIT, SIGPIPE,   SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,   SIGXFSZ,
                              SIGVTALRM, SIGPROF, SIGSYS,  SIGPWR,  SIGIO,   SIGSTKFLT};
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
  const Wait& withChild = kWaits[2];
  ASSERT_TRUE(withChild.startsChild);
  for (int signal : signals) {
    SCOPED_TRACE("signal " + std::to_string(signal) + " (" + strsignal(signal) + ")");
    EndIn(signal, withChild);
  }
}

}  // namespace
