// Running a client's command: argument vector, clean environment, bounded wait.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <unistd.h>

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

TEST(ClientCommand, NoClientNoCommand) {
  // The kernel's own lifetimes have no client to ask.
  EXPECT_FALSE(ClientCommands(LeaseSource::kKernel, "eth0", false));
  // networkd cannot be asked to release.
  EXPECT_FALSE(ClientCommands(LeaseSource::kNetworkd, "eth0", true));
}

}  // namespace
}  // namespace dev::net
