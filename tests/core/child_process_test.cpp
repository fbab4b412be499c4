// The one way the device starts a process, with real small programs:
// arguments as given and never through a shell, the environment clean or
// inherited, a process group of its own with nothing of ours open in it,
// output kept up to a limit, the whole group ended at a time-out (SIGTERM,
// then SIGKILL), and never a zombie left.
#include "device/core/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "device/core/child_groups.h"
#include "device/core/signals_held.h"
#include "device/core/wait.h"
#include "tests/core/live_group.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using dev::core::ChildOutcome;
using dev::core::ChildPlan;
using dev::core::RunChild;
using End = ChildOutcome::End;
using namespace std::chrono_literals;

ChildPlan Plan(std::vector<std::string> arguments, size_t outputLimit = 1 << 16) {
  return ChildPlan{std::move(arguments), std::nullopt, outputLimit};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ChildProcess : public ::testing::Test {
 protected:
  // Whatever a case started was reaped before RunChild returned.
  void TearDown() override {
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child was left unreaped";
    EXPECT_EQ(errno, ECHILD);
  }
  const test::TempFolder dir_{"child"};
};

TEST_F(ChildProcess, TellsHowTheProgramEndedOrThatItNeverStarted) {
  const fs::path plain = dir_ / "plain-file";
  const fs::path script = dir_ / "script";
  std::ofstream(plain) << "data\n";
  std::ofstream(script) << "exit 0\n";
  fs::permissions(script, fs::perms::owner_all);
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    End end;
    int exitCode;
  };
  const Case cases[] = {
      {"success", {"/bin/true"}, End::kExited, 0},
      {"failure", {"/bin/false"}, End::kExited, 1},
      {"its own code", {"/bin/sh", "-c", "exit 7"}, End::kExited, 7},
      {"found on PATH", {"true"}, End::kExited, 0},
      {"killed", {"/bin/sh", "-c", "kill -KILL $$"}, End::kSignalled, -1},
      {"missing", {(dir_ / "missing").string()}, End::kNotStarted, -1},
      {"missing on PATH", {"pelmora-no-such-program"}, End::kNotStarted, -1},
      {"not executable", {plain.string()}, End::kNotStarted, -1},
      {"a directory", {dir_.string()}, End::kNotStarted, -1},
      {"no interpreter line: no shell fallback", {script.string()}, End::kNotStarted, -1},
      {"nothing to run", {}, End::kNotStarted, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildOutcome outcome = RunChild(Plan(c.arguments), 10s);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.Succeeded(), c.end == End::kExited && c.exitCode == 0);
  }
}

TEST_F(ChildProcess, ArgumentsArriveWholeNeverThroughAShell) {
  const std::string tricky = "eth0; touch " + (dir_ / "injected").string() + " $(id) `id` *";
  const ChildOutcome outcome = RunChild(Plan({"/usr/bin/printf", "%s|", tricky, "two words", ""}), 10s);
  ASSERT_TRUE(outcome.Succeeded());
  EXPECT_EQ(outcome.output, tricky + "|two words||");
  EXPECT_FALSE(fs::exists(dir_ / "injected"));
}

TEST_F(ChildProcess, TheEnvironmentIsTheOneGivenOrOurOwn) {
  ::setenv("PELMORA_CHILD_TEST", "ours", 1);
  const ChildOutcome clean = RunChild({{"/usr/bin/env"}, std::vector<std::string>{"ONLY=this"}, 4096}, 10s);
  EXPECT_EQ(clean.output, "ONLY=this\n");
  const ChildOutcome empty = RunChild({{"/usr/bin/env"}, std::vector<std::string>{}, 4096}, 10s);
  EXPECT_EQ(empty.output, "");
  const ChildOutcome inherited = RunChild(Plan({"/usr/bin/env"}), 10s);
  EXPECT_NE(inherited.output.find("PELMORA_CHILD_TEST=ours\n"), std::string::npos) << inherited.output;
  ::unsetenv("PELMORA_CHILD_TEST");
}

// Its pid, its group, where its standard streams go and which descriptors
// it has, as the shell sees them from inside.
TEST_F(ChildProcess, LeadsAGroupOfItsOwnWithNothingOfOursOpen) {
  const int leaked = ::open("/dev/null", O_RDONLY);  // not close-on-exec
  ASSERT_GE(leaked, 0);
  const ChildOutcome outcome = RunChild(
      Plan({"/bin/sh", "-c",
            // A plain command, not a pipeline: while a pipeline's first
            // command runs, the shell may still hold the pipe's ends.
            "echo $$; cut -d' ' -f5 /proc/$$/stat; readlink /proc/$$/fd/0 /proc/$$/fd/2; ls -m /proc/$$/fd"}),
      10s);
  ::close(leaked);
  ASSERT_TRUE(outcome.Succeeded()) << outcome.output;
  const std::vector<std::string> lines = Lines(outcome.output);
  ASSERT_EQ(lines.size(), 5u) << outcome.output;
  EXPECT_EQ(lines[1], lines[0]) << "the group is the child's own";
  EXPECT_NE(std::stol(lines[1]), static_cast<long>(::getpgrp()));
  EXPECT_EQ(lines[2], "/dev/null");
  EXPECT_EQ(lines[3], "/dev/null");
  EXPECT_EQ(lines[4], "0, 1, 2") << "only its three streams";
}

TEST_F(ChildProcess, ItsErrorsAreKeptWithItsOutputOnlyWhenAskedFor) {
  const std::vector<std::string> says = {"/bin/sh", "-c", "echo told; echo refused >&2; exit 1"};
  ChildPlan plan = Plan(says);
  EXPECT_EQ(RunChild(plan, 10s).output, "told\n");
  plan.errorsWithOutput = true;
  const ChildOutcome outcome = RunChild(plan, 10s);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.output, "told\nrefused\n");
  plan.outputLimit = 6;
  EXPECT_EQ(RunChild(plan, 10s).output, "told\nr") << "within the one limit";
}

TEST_F(ChildProcess, KeepsAtMostTheLimitOfItsOutputAndNeverBlocksOnIt) {
  const ChildOutcome outcome = RunChild(Plan({"/usr/bin/head", "-c", "1000000", "/dev/zero"}, 1000), 10s);
  EXPECT_TRUE(outcome.Succeeded());
  EXPECT_EQ(outcome.output, std::string(1000, '\0'));
  const ChildOutcome none = RunChild(Plan({"/bin/echo", "unseen"}, 0), 10s);
  EXPECT_TRUE(none.Succeeded());
  EXPECT_EQ(none.output, "");
}

// A command past its time is ended with everything it started in its
// group; one that ignores SIGTERM is killed.
TEST_F(ChildProcess, ATimeOutEndsTheWholeGroup) {
  struct Case {
    const char* what;
    std::string script;
  };
  const Case cases[] = {
      {"answers SIGTERM", "sleep 60 & echo $$; wait"},
      {"ignores SIGTERM", "trap '' TERM; sleep 60 & echo $$; wait"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildOutcome outcome = RunChild(Plan({"/bin/sh", "-c", c.script}), 300ms);
    EXPECT_EQ(outcome.end, End::kTimedOut);
    ASSERT_FALSE(outcome.output.empty());
    EXPECT_TRUE(test_support::GroupEnds(std::stoi(outcome.output))) << "its background sleep is ended with it";
  }
}

// What it leaves running in its group after a normal end is its own (a
// daemon's child on its way to a session of its own), and stays.
TEST_F(ChildProcess, ANormalEndLeavesWhatItStartedAlone) {
  const ChildOutcome outcome = RunChild(Plan({"/bin/sh", "-c", "sleep 60 >/dev/null & echo $!"}), 10s);
  ASSERT_TRUE(outcome.Succeeded());
  const pid_t left = std::stoi(outcome.output);
  EXPECT_EQ(::kill(left, 0), 0);
  ::kill(left, SIGKILL);
}

// The stop key as a test types it: waiting on a pipe from the start.
int g_stopKey[2] = {-1, -1};

class StopKeyTyped {
 public:
  StopKeyTyped() {
    EXPECT_EQ(::pipe(g_stopKey), 0);
    EXPECT_EQ(::write(g_stopKey[1], "s", 1), 1);
    dev::core::SetStopKeys([] { return g_stopKey[0]; },
                           [] {
                             char key = 0;
                             return ::read(g_stopKey[0], &key, 1) == 1 && key == 's';
                           });
  }
  ~StopKeyTyped() {
    dev::core::SetStopKeys(nullptr, nullptr);
    for (int& fd : g_stopKey) ::close(std::exchange(fd, -1));
  }
};

// Waits up to 10 s for the condition.
template <typename Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

// A wait the user may stop ends at the stop key; the program carries on
// to its end (what it writes then is taken, so neither a full pipe nor a
// closed one stops it) and is reaped once it ends. Other waits take no
// stop key.
TEST_F(ChildProcess, TheUserMayStopWaitingAndTheProgramCarriesOnToBeReaped) {
  const StopKeyTyped key;
  const fs::path pidFile = dir_ / "pid", done = dir_ / "done";
  ChildPlan plan = Plan({"/bin/sh", "-c", "echo $$ > \"$0\"; sleep 1; head -c 200000 /dev/zero; : > \"$1\"",
                         pidFile.string(), done.string()});
  plan.userMayStopWaiting = true;
  EXPECT_EQ(RunChild(plan, 30s).end, End::kStopped);
  EXPECT_FALSE(fs::exists(done)) << "stopped before the program's end";
  pid_t pid = 0;
  ASSERT_TRUE(Eventually([&] { return (std::ifstream(pidFile) >> pid) && pid > 0; }));
  EXPECT_TRUE(Eventually([&] { return fs::exists(done); })) << "it ran to its end";
  EXPECT_TRUE(Eventually([&] { return ::kill(pid, 0) == -1 && errno == ESRCH; })) << "reaped, no zombie";

  plan.userMayStopWaiting = false;
  plan.arguments = {"/bin/sh", "-c", "sleep 0.2; echo ended"};
  const ChildOutcome waited = RunChild(plan, 30s);
  EXPECT_TRUE(waited.Succeeded());
  EXPECT_EQ(waited.output, "ended\n");
}

// An ending signal's handler ends every recorded group, also a member that
// ignores SIGTERM, within its grace.
TEST_F(ChildProcess, AnEndFromASignalEndsEveryRecordedGroup) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::vector<pid_t> leaders;
  for (const char* script : {"sleep 60 & echo x; wait", "trap '' TERM; sleep 60 & echo x; wait"}) {
    dev::core::SignalsHeld held;
    const pid_t leader = ::fork();
    if (leader == 0) {
      ::setpgid(0, 0);
      ::dup2(ready[1], STDOUT_FILENO);
      ::execl("/bin/sh", "sh", "-c", script, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(leader, 0);
    ::setpgid(leader, leader);
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, leader, 0));
    ASSERT_GE(pidfd, 0);
    ASSERT_TRUE(dev::core::child_groups::Remember(leader, pidfd));
    leaders.push_back(leader);
  }
  char started[2];
  ASSERT_EQ(::read(ready[0], started, 2), 2);
  ::close(ready[0]);
  ::close(ready[1]);

  dev::core::child_groups::EndAllFromSignal(40);
  for (pid_t leader : leaders) {
    int status = 0;
    ASSERT_EQ(::waitpid(leader, &status, 0), leader);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(test_support::GroupEnds(leader));
    dev::core::child_groups::Forget(leader);
  }
}

}  // namespace
