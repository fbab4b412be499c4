// A second start, as the one who typed it sees it: one line saying that
// Pelmora already runs for this user and network namespace and was
// brought forward (or did not answer, when it is stopped), and exit code
// 0; the same from another PID namespace, either way round. And a registry
// folder another user made beforehand: passed over for /tmp/pelmora-<uid>
// with a word, or, where that is another user's too, the start refused
// with one line and exit code 2.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/temp_folder.h"
#include "tests/term/pty_pelmora.h"

namespace {

using namespace std::chrono_literals;
using term_test::PtyPelmora;

constexpr auto kSettle = 15s;
constexpr uid_t kOtherUser = 65534;
constexpr char kBroughtForward[] =
    "pelmora: Pelmora already runs for this user and network namespace: it was brought forward\r\n";
constexpr char kUnanswered[] =
    "pelmora: Pelmora already runs for this user and network namespace, but it did not answer within 0.5 s (it "
    "may be stopped)\r\n";
// Pelmora as process 1 of a PID namespace of its own.
const std::vector<std::string> kInPidNamespace = {"--pid", "--kill-child", PELMORA_ON_SIM};

bool EndedWith(PtyPelmora& start, int code) {
  const std::optional<int> status = start.WaitForEnd(kSettle);
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

class SecondStart : public ::testing::Test {
 protected:
  std::unique_ptr<PtyPelmora> Start(const std::vector<std::string>& arguments = {},
                                    const std::string& binary = PELMORA_ON_SIM,
                                    const std::function<bool()>& beforeExec = {}) {
    return std::make_unique<PtyPelmora>(binary, runtime_.string(), arguments, beforeExec);
  }

  const test::TempFolder runtime_{"second"};
};

TEST_F(SecondStart, SaysTheRunningOneWasBroughtForwardAndEndsWithZero) {
  auto first = Start();
  ASSERT_TRUE(first->WaitForText("Stats...")) << first->output();
  first->ForgetOutput();
  auto second = Start();
  EXPECT_TRUE(EndedWith(*second, 0));
  EXPECT_EQ(second->output(), kBroughtForward) << "one line, and nothing else on the terminal";
  EXPECT_TRUE(first->WaitForText("\a")) << "the running one rang the bell";
}

// The line is the start's standard error's alone: with a pipe there, it
// is all the pipe gets and the terminal gets none of it.
TEST_F(SecondStart, SaysItOnStandardErrorAlone) {
  auto first = Start();
  ASSERT_TRUE(first->WaitForText("Stats...")) << first->output();
  int errors[2];
  ASSERT_EQ(::pipe2(errors, O_CLOEXEC), 0);
  const int errorsEnd = errors[1];
  auto second = Start({}, PELMORA_ON_SIM, [errorsEnd] { return ::dup2(errorsEnd, STDERR_FILENO) == STDERR_FILENO; });
  ::close(errors[1]);
  EXPECT_TRUE(EndedWith(*second, 0));
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  ::close(errors[0]);
  EXPECT_EQ(said, "pelmora: Pelmora already runs for this user and network namespace: it was brought forward\n");
  EXPECT_EQ(second->output(), "") << "nothing on the terminal";
}

// A running one that cannot answer (stopped): the start says so, and ends
// as the program ends it.
TEST_F(SecondStart, SaysTheRunningOneDidNotAnswerWhenItIsStopped) {
  auto first = Start();
  ASSERT_TRUE(first->WaitForText("Stats...")) << first->output();
  ASSERT_EQ(::kill(first->pid(), SIGSTOP), 0);
  auto second = Start();
  EXPECT_TRUE(EndedWith(*second, 0));
  EXPECT_EQ(second->output(), kUnanswered);
  ASSERT_EQ(::kill(first->pid(), SIGCONT), 0);
  EXPECT_FALSE(first->WaitForEnd(0ms)) << "the running one runs on";
}

// The claim is the user's and the network namespace's: a PID namespace of
// its own (`unshare -p -f`, same runtime folder) changes nothing, on
// either side.
TEST_F(SecondStart, AnotherPidNamespaceMeetsTheRunningOne) {
  ASSERT_EQ(::geteuid(), 0u) << "the terminal tests run as root, like CI";
  {
    SCOPED_TRACE("the second in a PID namespace of its own");
    auto first = Start();
    ASSERT_TRUE(first->WaitForText("Stats...")) << first->output();
    auto second = Start(kInPidNamespace, "/usr/bin/unshare");
    EXPECT_TRUE(EndedWith(*second, 0)) << second->output();
    EXPECT_EQ(second->output(), kBroughtForward);
    EXPECT_FALSE(first->WaitForEnd(0ms));
  }
  {
    SCOPED_TRACE("the first in a PID namespace of its own");
    auto first = Start(kInPidNamespace, "/usr/bin/unshare");
    ASSERT_TRUE(first->WaitForText("Stats...")) << first->output();
    auto second = Start();
    EXPECT_TRUE(EndedWith(*second, 0)) << second->output();
    EXPECT_EQ(second->output(), kBroughtForward);
    EXPECT_FALSE(first->WaitForEnd(0ms));
  }
}

// A build tree under /tmp (a checkout there) stays in sight under a /tmp
// of the process's own: the binary's folder is bound in again from the
// /tmp it hid, reached through a descriptor opened before.
bool KeepBinaryFolder(int oldTmp) {
  const std::string folder = std::filesystem::path(PELMORA_ON_SIM).parent_path().string();
  if (!folder.starts_with("/tmp/")) return true;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string hidden = "/proc/self/fd/" + std::to_string(oldTmp) + folder.substr(4);
  return !error && ::mount(hidden.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

// Before the exec: a /tmp of the process's own, with folders in it made
// by another user (/tmp/pelmora-<uid> when squatted, and the run-time
// folder given), and XDG_RUNTIME_DIR on that folder (nullptr: unset).
bool TmpOfItsOwn(bool squatted, const char* runTimeDirectory) {
  const std::string fallback = "/tmp/pelmora-" + std::to_string(::geteuid());
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return false;
  const int oldTmp = ::open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
  const bool mounted =
      oldTmp >= 0 && ::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") == 0 && KeepBinaryFolder(oldTmp);
  if (oldTmp >= 0) ::close(oldTmp);
  if (!mounted) return false;
  for (const char* folder : {squatted ? fallback.c_str() : nullptr, runTimeDirectory}) {
    if (folder && (::mkdir(folder, 0755) != 0 || ::chown(folder, kOtherUser, kOtherUser) != 0)) return false;
  }
  if (runTimeDirectory) return ::setenv("XDG_RUNTIME_DIR", runTimeDirectory, 1) == 0;
  return ::unsetenv("XDG_RUNTIME_DIR") == 0;
}

// Where the run-time folder is another user's, the registry is looked for
// in /tmp/pelmora-<uid> instead, with a word, and a second start meets the
// first there.
TEST_F(SecondStart, ARunTimeFolderOfAnotherUserIsPassedOverWithAWord) {
  ASSERT_EQ(::geteuid(), 0u) << "the terminal tests run as root, like CI";
  const std::string notice = "pelmora: XDG_RUNTIME_DIR '/tmp/theirs' belongs to another user: looking for a "
                             "running Pelmora in '/tmp/pelmora-" + std::to_string(::geteuid()) + "' instead\r\n";
  auto first = Start({}, PELMORA_ON_SIM, [] { return TmpOfItsOwn(false, "/tmp/theirs"); });
  ASSERT_TRUE(first->WaitForText("Stats...")) << first->output();
  EXPECT_EQ(first->output().rfind(notice, 0), 0u) << first->output();
  const std::string itsMounts = "/proc/" + std::to_string(first->pid()) + "/ns/mnt";
  auto second = Start({}, PELMORA_ON_SIM, [itsMounts] {
    const int mounts = ::open(itsMounts.c_str(), O_RDONLY | O_CLOEXEC);
    return mounts >= 0 && ::setns(mounts, CLONE_NEWNS) == 0 && ::setenv("XDG_RUNTIME_DIR", "/tmp/theirs", 1) == 0;
  });
  EXPECT_TRUE(EndedWith(*second, 0)) << second->output();
  EXPECT_EQ(second->output(), notice + kBroughtForward);
}

TEST_F(SecondStart, ARegistryFolderOfAnotherUserIsRefused) {
  ASSERT_EQ(::geteuid(), 0u) << "the terminal tests run as root, like CI";
  const std::string squatted = "'/tmp/pelmora-" + std::to_string(::geteuid()) + "'";
  const std::string refusal = "pelmora: " + squatted +
                              " belongs to another user: Pelmora cannot tell whether it runs already (set "
                              "XDG_RUNTIME_DIR to a folder of your own)\r\n";
  {
    SCOPED_TRACE("XDG_RUNTIME_DIR unset");
    auto start = Start({}, PELMORA_ON_SIM, [] { return TmpOfItsOwn(true, nullptr); });
    EXPECT_TRUE(EndedWith(*start, 2)) << start->output();
    EXPECT_EQ(start->output(), refusal);
  }
  {
    SCOPED_TRACE("XDG_RUNTIME_DIR another user's too");
    auto start = Start({}, PELMORA_ON_SIM, [] { return TmpOfItsOwn(true, "/tmp/theirs"); });
    EXPECT_TRUE(EndedWith(*start, 2)) << start->output();
    EXPECT_EQ(start->output(),
              "pelmora: XDG_RUNTIME_DIR '/tmp/theirs' belongs to another user: looking for a running Pelmora in " +
                  squatted + " instead\r\n" + refusal);
  }
}

}  // namespace
