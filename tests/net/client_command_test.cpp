// Running a client's command: argument vector, clean environment, bounded wait.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <fstream>
#include <string>

#include "device/net/client_command.h"

namespace dev::net {
namespace {

using namespace std::chrono_literals;

using End = core::ChildOutcome::End;

TEST(ClientCommand, ResultsOfTheCommand) {
  EXPECT_TRUE(RunCommand({"/bin/true"}, 5s).Succeeded());
  const core::ChildOutcome failed = RunCommand({"/bin/false"}, 5s);
  EXPECT_EQ(failed.end, End::kExited);
  EXPECT_EQ(failed.exitCode, 1);
  // A program that does not exist is reported through the outcome like any other failure.
  EXPECT_FALSE(RunCommand({"/nonexistent/dhcpcd"}, 5s).Succeeded());
  EXPECT_EQ(RunCommand({"/bin/sleep", "30"}, 200ms).end, End::kTimedOut);
}

TEST(ClientCommand, ArgumentsReachTheCommandAsTheyAreNeverThroughAShell) {
  char path[] = "/tmp/pelmora-net-argv-XXXXXX";
  // mkstemp creates the file under a unique name. The descriptor is closed at once because the
  // shell writes by path.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // If a shell parsed this text, it would run touch, leaving the file looked for below, and
  // replace $(id) with output.
  const std::string tricky = "eth0; touch /tmp/pelmora-net-injected $(id)";
  // This shell is the command under test, not a wrapper: after the script, "sh" is its $0, the
  // tricky text $1 and the path $2. HOME is printed after the bar, so nothing there means it was
  // not passed on.
  ASSERT_TRUE(RunCommand({"/bin/sh", "-c", "printf '%s|%s' \"$1\" \"$HOME\" > \"$2\"", "sh", tricky, path}, 5s).Succeeded());
  std::ifstream in(path);
  std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path);
  EXPECT_EQ(seen, tricky + "|") << "the argument arrives whole, the environment is clean";
  std::ifstream injected("/tmp/pelmora-net-injected");
  EXPECT_FALSE(injected.good());
}

TEST(ClientCommand, OutputIsKeptWhenAskedFor) {
  constexpr size_t kLimit = 64 * 1024;
  const core::ChildOutcome told =
      RunCommand({"/bin/sh", "-c", "printf 'reason=BOUND\\nip_address=198.18.0.5\\n'; exit 3"}, 5s, kLimit);
  EXPECT_EQ(told.exitCode, 3);
  EXPECT_EQ(told.output, "reason=BOUND\nip_address=198.18.0.5\n");
  // The 200000 bytes exceed the 65536 kept. The runner has to go on reading and dropping the rest,
  // or head would block on the full pipe until the deadline and not succeed.
  const core::ChildOutcome big = RunCommand({"/bin/sh", "-c", "head -c 200000 /dev/zero"}, 5s, kLimit);
  EXPECT_TRUE(big.Succeeded());
  EXPECT_EQ(big.output.size(), kLimit) << "at most the limit, and the command is never stuck on a full pipe";
}

TEST(ClientCommand, ATimedOutCommandEndsWithItsWholeGroup) {
  char path[] = "/tmp/pelmora-net-group-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // The shell starts a child that would outlive it, and notes its pid.
  const auto started = std::chrono::steady_clock::now();
  // The shell writes the background child's pid, then wait keeps it alive past the 300 ms, so both
  // are running when time is up.
  EXPECT_EQ(RunCommand({"/bin/sh", "-c", "sleep 30 & echo $! > \"$1\"; wait", "sh", path}, 300ms).end, End::kTimedOut);
  // Far below the 30 seconds of the sleep, so the runner did not wait for the child to finish.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  std::ifstream in(path);
  pid_t child = 0;
  in >> child;
  std::remove(path);
  ASSERT_GT(child, 0);
  // Ended by the same signal as its shell (a zombie until its new parent
  // reaps it).
  const auto ended = [&] {
    // The file starts with pid, name and state, split at blanks, which works because the name
    // "(sleep)" has none. A file that cannot be read means the process is gone.
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string pid, name, state;
    return !(stat >> pid >> name >> state) || state == "Z";
  };
  bool gone = false;
  // The child's end may show a little later than the runner returns, so this looks up to 100
  // times, 20 ms apart, about two seconds in all.
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = ended();
    if (!gone) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(gone) << "the shell's child still runs";
}

TEST(ClientCommand, NamesThatReadAsOptionsAreNeverArguments) {
  EXPECT_TRUE(IsPlainArgument("eth0"));
  EXPECT_FALSE(IsPlainArgument("-k"));
  EXPECT_FALSE(IsPlainArgument(""));
}

}  // namespace
}  // namespace dev::net
