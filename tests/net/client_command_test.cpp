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

TEST(ClientCommand, ResultsOfTheCommand) {
  EXPECT_EQ(dev::net::Run({"/bin/true"}, 5s), RunResult::kOk);
  EXPECT_EQ(dev::net::Run({"/bin/false"}, 5s), RunResult::kFailed);
  EXPECT_EQ(dev::net::Run({"/nonexistent/dhcpcd"}, 5s), RunResult::kFailed);
  EXPECT_EQ(dev::net::Run({"/bin/sleep", "30"}, 200ms), RunResult::kTimedOut);
}

TEST(ClientCommand, ArgumentsReachTheCommandAsTheyAreNeverThroughAShell) {
  char path[] = "/tmp/pelmora-net-argv-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string tricky = "eth0; touch /tmp/pelmora-net-injected $(id)";
  ASSERT_EQ(dev::net::Run({"/bin/sh", "-c", "printf '%s|%s' \"$1\" \"$HOME\" > \"$2\"", "sh", tricky, path}, 5s), RunResult::kOk);
  std::ifstream in(path);
  std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path);
  EXPECT_EQ(seen, tricky + "|") << "the argument arrives whole, the environment is clean";
  std::ifstream injected("/tmp/pelmora-net-injected");
  EXPECT_FALSE(injected.good());
}

TEST(ClientCommand, OutputIsKeptWhenAskedFor) {
  std::string out;
  EXPECT_EQ(dev::net::Run({"/bin/sh", "-c", "printf 'reason=BOUND\\nip_address=198.18.0.5\\n'; exit 3"}, 5s, &out),
            RunResult::kFailed);
  EXPECT_EQ(out, "reason=BOUND\nip_address=198.18.0.5\n");
  std::string big;
  EXPECT_EQ(dev::net::Run({"/bin/sh", "-c", "head -c 200000 /dev/zero"}, 5s, &big), RunResult::kOk);
  EXPECT_EQ(big.size(), 64u * 1024) << "at most the limit, and the command is never stuck on a full pipe";
}

TEST(ClientCommand, ATimedOutCommandEndsWithItsWholeGroup) {
  char path[] = "/tmp/pelmora-net-group-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // The shell starts a child that would outlive it, and notes its pid.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(dev::net::Run({"/bin/sh", "-c", "sleep 30 & echo $! > \"$1\"; wait", "sh", path}, 300ms),
            RunResult::kTimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  std::ifstream in(path);
  pid_t child = 0;
  in >> child;
  std::remove(path);
  ASSERT_GT(child, 0);
  // Ended by the same signal as its shell (a zombie until its new parent
  // reaps it).
  const auto ended = [&] {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string pid, name, state;
    return !(stat >> pid >> name >> state) || state == "Z";
  };
  bool gone = false;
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
