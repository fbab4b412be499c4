// Why a field is empty or a request failed, as the diagnostic trace tells
// a user who turned it on: which file was read and what it was instead,
// which socket or bus was asked and what it said, which command ran and
// how it ended. The platform's codes stay as they were.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "device/net/files.h"
#include "device/net/lease_requests.h"
#include "tests/net/client_tree.h"
#include "tests/net/fake_system_bus.h"
#include "tests/net/trace_file.h"

namespace dev::net {
namespace {

using net_test::ClientTree;
using net_test::TraceFile;

TEST(Reasons, EachFileReadAndWhyOneWasNot) {
  const TraceFile trace;
  ClientTree tree;
  tree.Write("run/lease", "12345");
  ASSERT_EQ(mkfifo(tree.Path("run/fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", tree.Path("run/link"));
  EXPECT_TRUE(ReadFile(tree.Path("run/lease")));
  EXPECT_FALSE(ReadFile(tree.Path("run/lease"), 4));
  EXPECT_FALSE(ReadFile(tree.Path("run/fifo")));
  EXPECT_FALSE(ReadFile(tree.Path("run/link")));
  EXPECT_FALSE(ReadFile(tree.Path("run/missing")));
  EXPECT_TRUE(ListDirectory(tree.Path("run/missing")).empty());
  for (const std::string& said : {tree.Path("run/lease") + ": 5 bytes\n",
                                 tree.Path("run/lease") + ": not read, larger than 4 bytes\n",
                                 tree.Path("run/fifo") + ": not read, it is a FIFO\n",
                                 tree.Path("run/link") + ": not read, it is a link\n",
                                 tree.Path("run/missing") + ": ENOENT (No such file or directory)\n",
                                 "list " + tree.Path("run/missing") + ": ENOENT (No such file or directory)\n"})
    EXPECT_TRUE(trace.Says(said)) << said << trace.Text();
}

TEST(Reasons, WhatAClientWasAskedAndHowItEnded) {
  const TraceFile trace;
  ClientTree tree;
  tree.Program("usr/sbin/dhcpcd");
  tree.Place("dhcpcd/eth0.lease", "var/lib/dhcpcd/eth0.lease");
  tree.Socket("run/dhcpcd/eth0-4.sock");
  tree.runner.answer = [](const Command&) { return core::ChildOutcome{core::ChildOutcome::End::kExited, 1, {}}; };
  const Adapter eth0 = tree.Adapter("eth0", 2, {"198.18.0.130"});
  DhcpClient& dhcpcd = tree.Client("dhcpcd");
  std::optional<Command> again;
  EXPECT_EQ(dhcpcd.Release(eth0, tree.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kFailed);
  EXPECT_TRUE(trace.Says("net: ran " + tree.Path("usr/sbin/dhcpcd") + " -4 -k eth0: exited 1 after ")) << trace.Text();
}

TEST(Reasons, WhyADaemonDidNotTellTheLease) {
  const TraceFile trace;
  ClientTree tree;
  tree.OpenToAnyUser();
  tree.Place("dhcpcd/eth0.lease", "var/lib/dhcpcd/eth0.lease");
  ASSERT_EQ(chmod(tree.Path("var/lib/dhcpcd/eth0.lease").c_str(), 0), 0);
  tree.Socket("run/dhcpcd/eth0-4.sock");
  // The daemon's unprivileged socket, bound but served by no one.
  tree.Socket("run/dhcpcd/eth0-4.unpriv.sock");
  ClientTree::AsAnotherUser([&] { tree.HoldOf(tree.Adapter("eth0", 2, {"198.18.0.130"})); });
  EXPECT_TRUE(trace.Says("var/lib/dhcpcd/eth0.lease: EACCES (Permission denied)\n")) << trace.Text();
  EXPECT_TRUE(trace.Says("net: dhcpcd: " + tree.Path("run/dhcpcd/eth0-4.unpriv.sock") +
                         " asked dhcpcd -4 -U eth0: no connection, ECONNREFUSED (Connection refused)\n"))
      << trace.Text();
}

TEST(Reasons, TheBusAndARequestNoClientTakes) {
  const TraceFile trace;
  ClientTree tree;
  std::filesystem::create_directories(tree.Path("run/NetworkManager"));
  const Adapter eth0 = tree.Adapter("eth0", 2, {"198.18.0.130"});
  EXPECT_EQ(tree.HoldOf(eth0).state, LeaseState::kNotManaged);
  EXPECT_TRUE(trace.Says("net: bus: no system bus at " + tree.Path("run/dbus/system_bus_socket") + "\n"))
      << trace.Text();
  std::filesystem::create_directories(tree.Path("run/dbus"));
  const net_test::FakeSystemBus bus(tree.Path("run/dbus/system_bus_socket"));
  EXPECT_EQ(tree.HoldOf(eth0).state, LeaseState::kNotManaged);
  EXPECT_TRUE(trace.Says("net: bus: org.freedesktop.NetworkManager is not on the bus\n")) << trace.Text();
  const auto now = [&](uint32_t) { return std::optional(eth0); };
  EXPECT_EQ(RequestLease(tree.net(), 2, LeaseRequest::kRenew, now),
            static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_TRUE(trace.Says("net: renew eth0: no DHCP client manages it\n")) << trace.Text();
}

// A client whose daemon takes signals (its pid in a pid file, as busybox's
// udhcpc keeps it) is signalled only through its context: never a process
// its pid file names that is not that client, ours and the system's.
TEST(Reasons, ADaemonIsSignalledOnlyWhenItsPidFileNamesOurClient) {
  struct Case {
    const char* what;
    const char* pidFile;  // its text; none: no file
    const char* program;  // the process's
    bool ours;
    RequestResult result;
  };
  const Case cases[] = {
      {"our client", "4242\n", "usr/sbin/udhcpc", true, RequestResult::kAsked},
      {"another program took its number", "4242\n", "usr/sbin/sshd", true, RequestResult::kNotSupported},
      {"a client of another namespace", "4242\n", "usr/sbin/udhcpc", false, RequestResult::kNotSupported},
      {"a pid file of no number", "eth0\n", "usr/sbin/udhcpc", true, RequestResult::kNotSupported},
      {"no pid file", nullptr, "usr/sbin/udhcpc", true, RequestResult::kNotSupported},
  };
  for (const Case& c : cases) {
    const TraceFile trace;
    ClientTree tree;
    tree.Program(c.program);
    tree.Process(4242, c.program, std::string("udhcpc\0-i\0eth0\0", 15), c.ours);
    if (c.pidFile) tree.Write("run/udhcpc.eth0.pid", c.pidFile);
    EXPECT_EQ(tree.net().context.Signal(tree.Path("run/udhcpc.eth0.pid"), "udhcpc", SIGUSR1), c.result) << c.what;
    const bool sent = c.result == RequestResult::kAsked;
    using Sent = std::vector<std::pair<pid_t, int>>;
    const Sent expected = sent ? Sent{{4242, SIGUSR1}} : Sent{};
    EXPECT_EQ(tree.runner.signalled, expected) << c.what;
    EXPECT_TRUE(trace.Says(sent ? "sent to udhcpc 4242" : "run/udhcpc.eth0.pid names ")) << c.what << trace.Text();
  }
}

}  // namespace
}  // namespace dev::net
