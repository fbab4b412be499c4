// Renew and Release act on the chosen adapter through its client alone:
// only that adapter's hold is looked up, only its client is asked, and
// while the outcome is awaited only that client is asked again, as long as
// the client's own time-out at most. Every user's request goes to the
// client, which decides. What did not happen is told in the device's
// notice. Clients of the test's own stand in the state's table, as any new
// client would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>

#include "device/core/notice.h"
#include "device/core/utf16.h"
#include "device/core/wait.h"
#include "device/net/lease_notice.h"
#include "device/net/lease_requests.h"
#include "tests/net/client_names.h"
#include "tests/net/client_tree.h"

namespace dev::net {
namespace {

using namespace std::chrono_literals;
using net_test::ClientTree;

// Manages the adapter of one index, if any; counts what it is asked, and
// answers as the test says.
class CountingClient : public DhcpClient {
 public:
  CountingClient(uint32_t manages, std::string name) : manages_(manages), name_(std::move(name)) {}

  std::string_view Name() const override { return name_; }
  std::chrono::milliseconds TimeLimit() const override { return limit; }

  std::unique_ptr<LeaseLookup> StartLookup() override {
    struct Lookup : LeaseLookup {
      explicit Lookup(CountingClient& c) : client(c) {}
      DhcpHold HoldOn(const Adapter& adapter) override {
        ++client.looks[adapter.link.index];
        if (adapter.link.index != client.manages_ || client.released_) return {};
        return DhcpHold::Holding(client, Lease{adapter.addresses.at(0).address, 0, {}, client.obtained, 0});
      }
      // Its release leaves it managing nothing: what the release left
      // takes it back.
      bool TakesBack(const Adapter&, const std::optional<Command>& again) override { return again.has_value(); }
      CountingClient& client;
    };
    return std::make_unique<Lookup>(*this);
  }

  RequestResult Renew(const Adapter&, const DhcpHold&, const std::optional<Command>&, Deadline deadline) override {
    ++renewals;
    given = deadline - std::chrono::steady_clock::now();
    if (answer != RequestResult::kAsked) return answer;
    if (!renewTakes) return RequestResult::kAsked;
    released_ = false;
    if (obtained) obtained += obtainedStep;
    return RequestResult::kAsked;
  }

  RequestResult Release(const Adapter&, const DhcpHold&, std::optional<Command>& again, Deadline) override {
    ++releases;
    if (answer != RequestResult::kAsked) return answer;
    released_ = releaseTakes;
    again = Command{"/usr/sbin/counting", "eth1"};
    return RequestResult::kAsked;
  }

  std::map<uint32_t, int> looks;  // by adapter index
  int renewals = 0, releases = 0;
  bool renewTakes = true;  // a renewal gets a (newer) lease
  bool releaseTakes = true;  // a release ends the lease
  RequestResult answer = RequestResult::kAsked;
  std::chrono::milliseconds limit{5s};
  Deadline::duration given{};  // the time left by the deadline Renew was given
  int64_t obtained = 1000;     // the lease's; 0: its client tells no time
  int64_t obtainedStep = 60;   // how much later a renewal's lease is obtained

 private:
  uint32_t manages_;
  std::string name_;
  bool released_ = false;
};

class Requests : public ::testing::Test {
 protected:
  Requests() {
    tree_.net().clients.clear();
    for (uint32_t manages : {0u, 3u, 0u}) {
      auto client = std::make_unique<CountingClient>(manages, "counting " + std::to_string(clients_.size()));
      clients_.push_back(client.get());
      tree_.net().clients.push_back(std::move(client));
    }
    for (uint32_t index : {2u, 3u, 4u})
      adapters_[index] = tree_.Adapter("eth" + std::to_string(index - 2), index, {"198.18.0.5"});
    core::notice::Dismiss();
  }
  ~Requests() override { core::notice::Dismiss(); }

  DWORD Ask(uint32_t index, LeaseRequest request) {
    return RequestLease(tree_.net(), index, request, [&](uint32_t i) -> std::optional<Adapter> {
      const auto a = adapters_.find(i);
      return a == adapters_.end() ? std::nullopt : std::optional(a->second);
    });
  }
  // The adapters every client was asked about.
  std::map<uint32_t, int> LooksOfAll() const {
    std::map<uint32_t, int> all;
    for (const CountingClient* c : clients_)
      for (const auto& [index, n] : c->looks) all[index] += n;
    return all;
  }
  // The notice shown, as UTF-8; taken away.
  static std::string Notice() {
    std::string text = core::ToUtf8(core::notice::Text());
    core::notice::Dismiss();
    return text;
  }

  ClientTree tree_;
  std::vector<CountingClient*> clients_;  // the state's, in its order; [1] manages eth1 (index 3)
  std::map<uint32_t, Adapter> adapters_;
};

TEST_F(Requests, OnlyTheChosenAdapterIsLookedUpAndOnlyItsClientAskedAgain) {
  EXPECT_EQ(Ask(3, LeaseRequest::kRenew), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(LooksOfAll().size(), 1u) << "no other adapter's hold looked up";
  EXPECT_EQ(clients_[1]->renewals, 1);
  // The search asked the first client once and stopped at the second;
  // the wait asked the second alone.
  EXPECT_EQ(clients_[0]->looks[3], 1);
  EXPECT_EQ(clients_[2]->looks[3], 0);
  EXPECT_GE(clients_[1]->looks[3], 2);

  EXPECT_EQ(Ask(3, LeaseRequest::kRelease), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(clients_[1]->releases, 1);
  // The client released no longer manages the adapter, but the run
  // remembers it did: Renew asks it again.
  EXPECT_EQ(Ask(3, LeaseRequest::kRenew), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(clients_[1]->renewals, 2);
  EXPECT_EQ(clients_[0]->renewals + clients_[2]->renewals + clients_[0]->releases + clients_[2]->releases, 0);
  EXPECT_EQ(LooksOfAll().size(), 1u);
  EXPECT_EQ(Notice(), "") << "what was asked happened: nothing to tell";
}

TEST_F(Requests, EveryUsersRequestGoesToTheClient) {
  tree_.net().roots.user = tree_.net().roots.systemUser + 1;
  EXPECT_EQ(Ask(3, LeaseRequest::kRelease), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(clients_[1]->releases, 1);
  clients_[1]->answer = RequestResult::kRefused;
  EXPECT_EQ(Ask(3, LeaseRequest::kRenew), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Notice(), "counting 1 lets only root renew; run Pelmora with sudo");
}

TEST_F(Requests, NoClientIsAskedForWhatNoClientCanTake) {
  struct Case {
    const char* what;
    uint32_t index;
    DWORD result;
    const char* notice;
  };
  adapters_[5] = tree_.Adapter("-k", 5, {"198.18.0.6"});
  const Case cases[] = {
      {"an adapter no client manages", 2, ERROR_NOT_SUPPORTED,
       "No DHCP client manages this adapter: there is no lease to release"},
      {"an index no adapter has", 9, ERROR_INVALID_PARAMETER, "This adapter is gone: there is nothing to release"},
      {"a name that reads as an option", 5, ERROR_INVALID_PARAMETER,
       "This adapter's name reads as an option: no client is asked"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ask(c.index, LeaseRequest::kRelease), c.result) << c.what;
    EXPECT_EQ(Notice(), c.notice) << c.what;
  }
  EXPECT_EQ(RefuseUnreadable(LeaseRequest::kRenew), ERROR_GEN_FAILURE);
  EXPECT_EQ(Notice(), "The adapters cannot be read: no client was asked to renew");
  EXPECT_EQ(clients_[1]->releases, 0);
}

// Each way a client may not take a request, as the user is told it (that
// each fits the notice's row with any client's name is the window
// system's test).
TEST_F(Requests, WhatTheClientSaidIsToldWithWhatWouldHelp) {
  struct Case {
    RequestResult::Kind said;
    LeaseRequest request;
    DWORD result;
    const char* notice;
  };
  const Case cases[] = {
      {RequestResult::kRefused, LeaseRequest::kRelease, ERROR_ACCESS_DENIED,
       "counting 1 lets only root release; run Pelmora with sudo"},
      {RequestResult::kNotAuthorized, LeaseRequest::kRenew, ERROR_ACCESS_DENIED,
       "counting 1 does not let this user renew; run Pelmora with sudo"},
      {RequestResult::kNotSupported, LeaseRequest::kRenew, ERROR_NOT_SUPPORTED,
       "counting 1 cannot renew a held lease; use Release, then Renew"},
      {RequestResult::kNotSupported, LeaseRequest::kRelease, ERROR_NOT_SUPPORTED,
       "counting 1 cannot release this adapter; use its own tools"},
      {RequestResult::kTimedOut, LeaseRequest::kRenew, ERROR_TIMEOUT, "counting 1 did not answer in time; try again"},
      {RequestResult::kFailed, LeaseRequest::kRenew, ERROR_GEN_FAILURE,
       "counting 1 could not renew; try again, or see its log"},
  };
  for (const Case& c : cases) {
    clients_[1]->answer = c.said;
    EXPECT_EQ(Ask(3, c.request), c.result) << c.notice;
    EXPECT_EQ(Notice(), c.notice);
  }
}

TEST_F(Requests, ARenewalWithoutANewLeaseEndsAtTheClientsTimeOut) {
  clients_[1]->renewTakes = false;
  clients_[1]->limit = 300ms;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Ask(3, LeaseRequest::kRenew), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
  EXPECT_EQ(clients_[1]->renewals, 1) << "asked once, then waited for";
  EXPECT_EQ(Notice(), "No DHCP server answered in 1 s; lease and address unchanged");
  // After a release the client goes on asking.
  EXPECT_EQ(Ask(3, LeaseRequest::kRelease), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(Ask(3, LeaseRequest::kRenew), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(Notice(), "No DHCP server answered in 1 s; counting 1 goes on asking");
  // However long a client's own time-out, a request is waited for a
  // minute at most.
  clients_[1]->limit = 10min;
  clients_[1]->renewTakes = true;
  EXPECT_EQ(Ask(3, LeaseRequest::kRenew), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(clients_[1]->renewals, 3);
  EXPECT_LE(clients_[1]->given, kLongestWait);
  EXPECT_GT(clients_[1]->given, kLongestWait - 5s);
}

TEST_F(Requests, AReleaseTakenButNotDoneInTheClientsTimeIsTold) {
  clients_[1]->releaseTakes = false;
  clients_[1]->limit = 300ms;
  EXPECT_EQ(Ask(3, LeaseRequest::kRelease), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(clients_[1]->releases, 1);
  EXPECT_EQ(Notice(), "counting 1 still holds the lease after 1 s; use its own tools");
}

// Each client's own time-out, as the clients' table makes them: what the
// client itself tries for a lease by default. udhcpc's follows the
// arguments it was started with, so it has no one default to hold here.
TEST(ClientsTimeLimits, EachIsTheClientsOwnDefault) {
  const ClientTree tree;
  const std::map<std::string_view, std::chrono::seconds> limits = {
      {"dhcpcd", 30s},           {"dhclient", 60s}, {"NetworkManager", 45s},
      {"systemd-networkd", 60s}, {"ConnMan", 60s},
  };
  std::vector<std::string_view> names;
  for (const auto& client : tree.net().clients) {
    names.push_back(client->Name());
    const auto limit = limits.find(client->Name());
    if (limit == limits.end()) continue;
    EXPECT_EQ(client->TimeLimit(), limit->second) << client->Name();
    EXPECT_LE(client->TimeLimit(), kLongestWait) << client->Name();
  }
  EXPECT_EQ(names, std::vector<std::string_view>(std::begin(net_test::kClientNames), std::end(net_test::kClientNames)))
      << "the names the notices are tested with";
  for (const auto& [name, limit] : limits)
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

// udhcpc's lease tells no time: its renewal cannot be seen, and is not
// waited for once the client has the request.
TEST_F(Requests, ARenewalThatCannotBeSeenIsNotWaitedFor) {
  clients_[1]->obtained = 0;
  clients_[1]->renewTakes = false;
  clients_[1]->limit = 30s;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Ask(3, LeaseRequest::kRenew), static_cast<DWORD>(NO_ERROR));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(clients_[1]->renewals, 1);
  EXPECT_EQ(Notice(), "");
  // Refused, it is told as any refusal.
  clients_[1]->answer = RequestResult::kRefused;
  EXPECT_EQ(Ask(3, LeaseRequest::kRenew), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Notice(), "counting 1 lets only root renew; run Pelmora with sudo");
}

TEST_F(Requests, ARenewalEndsOnceTheRoutesHaveFollowedTheAddress) {
  // As dhcpcd does: the lease's address is there a look before its route.
  int looksSinceRenewal = 0;
  size_t gatewaysLastSeen = 0;
  const DWORD result = RequestLease(tree_.net(), 3, LeaseRequest::kRenew, [&](uint32_t i) -> std::optional<Adapter> {
    Adapter a = adapters_.at(i);
    if (clients_[1]->renewals > 0 && ++looksSinceRenewal > 2) a.gateways = {Gateway{0x010012c6}};
    gatewaysLastSeen = a.gateways.size();
    return a;
  });
  EXPECT_EQ(result, static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(gatewaysLastSeen, 1u) << "the request ended before the client's route came";
}

// A lease is timed in whole seconds: a renewal within the second of the
// lease before shows as the lease's address set again by the client.
TEST_F(Requests, ARenewalWithinTheSecondOfTheLeaseBeforeIsSeenByItsAddressSetAgain) {
  clients_[1]->obtained = Clock::Now().now;
  clients_[1]->obtainedStep = 0;
  const auto withLifetimes = [&](uint32_t i) -> std::optional<Adapter> {
    Adapter a = adapters_.at(i);
    a.addresses.at(0).haveLifetimes = true;
    a.addresses.at(0).updatedCentiseconds = clients_[1]->renewals > 0 ? 2000 : 1000;  // set again by the first
    return a;
  };
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(RequestLease(tree_.net(), 3, LeaseRequest::kRenew, withLifetimes), static_cast<DWORD>(NO_ERROR));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 4s) << "seen, not waited out";
  EXPECT_EQ(Notice(), "");
  // An address not set again is no renewal.
  clients_[1]->limit = 300ms;
  EXPECT_EQ(RequestLease(tree_.net(), 3, LeaseRequest::kRenew, withLifetimes), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(Notice(), "No DHCP server answered in 1 s; lease and address unchanged");
}

// A dhclient lease that expires at the last second 64 bits hold, of lease
// time 0, was obtained at that second too: its renewal is awaited as any
// other's, seen by its address set again, with no sum past the bound.
TEST(RequestsOfDhclient, ALeaseObtainedAtTheLastTimeIsRenewedAsAnyOther) {
  ClientTree tree;
  tree.Program("usr/bin/true");
  tree.Program("usr/sbin/dhclient");
  tree.Place("dhclient/proc-net-packet", "proc/net/packet");
  std::ifstream cmdline(net_test::Recorded("dhclient/cmdline"), std::ios::binary);
  tree.Process(4242, "usr/sbin/dhclient", tree.Rooted(std::string(std::istreambuf_iterator<char>(cmdline), {})));
  tree.Write("var/lib/dhcp/dhclient.eth0.leases",
             "lease {\n"
             "  interface \"eth0\";\n"
             "  fixed-address 198.18.0.108;\n"
             "  option dhcp-lease-time 0;\n"
             "  expire epoch 9223372036854775807;\n"
             "}\n");
  tree.AnswerAsRecorded("dhclient");
  const Adapter eth0 = tree.Adapter("eth0", 2, {"198.18.0.108"});
  const DhcpHold before = tree.HoldOf(eth0);
  ASSERT_EQ(before.state, LeaseState::kHeld);
  ASSERT_EQ(before.lease.obtained, std::numeric_limits<int64_t>::max());
  const auto setAgainByTheRenewal = [&](uint32_t) -> std::optional<Adapter> {
    Adapter a = eth0;
    a.addresses.at(0).haveLifetimes = true;
    a.addresses.at(0).updatedCentiseconds = tree.runner.asked.empty() ? 1000 : 2000;
    return a;
  };
  core::notice::Dismiss();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(RequestLease(tree.net(), 2, LeaseRequest::kRenew, setAgainByTheRenewal), static_cast<DWORD>(NO_ERROR));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 4s) << "seen, not waited out";
  EXPECT_FALSE(tree.runner.asked.empty()) << "dhclient was asked";
  EXPECT_EQ(core::ToUtf8(core::notice::Text()), "");
  core::notice::Dismiss();
}

// Esc as a pipe that holds it from the start, the stop key while it lives.
int g_stopKey[2] = {-1, -1};

class EscTyped {
 public:
  EscTyped() {
    EXPECT_EQ(pipe(g_stopKey), 0);
    EXPECT_EQ(write(g_stopKey[1], "\x1b", 1), 1);
    core::SetStopKeys([] { return g_stopKey[0]; },
                      [] {
                        char key = 0;
                        return read(g_stopKey[0], &key, 1) == 1 && key == '\x1b';
                      });
  }
  ~EscTyped() {
    core::SetStopKeys(nullptr, nullptr);
    for (int fd : g_stopKey) close(fd);
  }
};

TEST_F(Requests, TheUserMayStopWaitingAndTheClientCarriesOn) {
  clients_[1]->renewTakes = false;
  clients_[1]->limit = 30s;
  const auto started = std::chrono::steady_clock::now();
  {
    const EscTyped esc;
    EXPECT_EQ(Ask(3, LeaseRequest::kRenew), static_cast<DWORD>(ERROR_CANCELLED));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(clients_[1]->renewals, 1);
  EXPECT_EQ(Notice(), "Stopped waiting; counting 1 carries on with the renewal");
}

// A client's own program that takes its time (dhcpcd's command line here)
// is stopped waiting for as well, and runs on to its end.
TEST(RequestsByCommand, TheUserMayStopWaitingForTheClientsCommandWhichCarriesOn) {
  ClientTree tree;
  tree.Program("usr/sbin/dhcpcd");
  tree.Place("dhcpcd/eth0.lease", "var/lib/dhcpcd/eth0.lease");
  tree.Socket("run/dhcpcd/eth0-4.sock");
  const Adapter eth0 = tree.Adapter("eth0", 2, {"198.18.0.130"});
  const std::string done = tree.Path("run/released");
  tree.runner.answer = [&](const Command&) {
    return RunCommand({"/bin/sh", "-c", "sleep 1; : > \"$0\"", done}, 30s);
  };
  core::notice::Dismiss();
  {
    const EscTyped esc;
    EXPECT_EQ(RequestLease(tree.net(), 2, LeaseRequest::kRelease,
                           [&](uint32_t i) { return i == 2 ? std::optional(eth0) : std::nullopt; }),
              static_cast<DWORD>(ERROR_CANCELLED));
  }
  EXPECT_FALSE(std::filesystem::exists(done)) << "its end not waited for";
  EXPECT_EQ(tree.runner.asked, (std::vector<Command>{{"/usr/sbin/dhcpcd", "-4", "-k", "eth0"}}));
  EXPECT_EQ(core::ToUtf8(core::notice::Text()), "Stopped waiting; dhcpcd carries on with the release");
  core::notice::Dismiss();
  bool ended = false;
  for (int i = 0; i < 1000 && !ended; ++i) {
    ended = std::filesystem::exists(done);
    if (!ended) usleep(10'000);
  }
  EXPECT_TRUE(ended) << "the command ran on to its end";
}

}  // namespace
}  // namespace dev::net
