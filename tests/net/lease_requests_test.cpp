// Renew and Release act on the chosen adapter through its client alone:
// only that adapter's hold is looked up, only its client is asked, and
// while the outcome is awaited only that client is asked again. Clients of
// the test's own stand in the state's table, as any new client would.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>

#include "device/net/lease_requests.h"
#include "tests/net/client_tree.h"

namespace dev::net {
namespace {

using namespace std::chrono_literals;
using net_test::ClientTree;

// Manages the adapter of one index, if any; counts what it is asked.
class CountingClient : public DhcpClient {
 public:
  explicit CountingClient(uint32_t manages) : manages_(manages) {}

  std::string_view Name() const override { return "counting"; }

  std::unique_ptr<LeaseLookup> StartLookup() override {
    struct Lookup : LeaseLookup {
      explicit Lookup(CountingClient& c) : client(c) {}
      DhcpHold HoldOn(const Adapter& adapter) override {
        ++client.looks[adapter.link.index];
        if (adapter.link.index != client.manages_ || client.released_) return {};
        return DhcpHold::Holding(client, Lease{adapter.addresses.at(0).address, 0, {}, client.obtained_, 0});
      }
      CountingClient& client;
    };
    return std::make_unique<Lookup>(*this);
  }

  RequestResult Renew(const Adapter&, const DhcpHold&, const std::optional<Command>&, Deadline) override {
    ++renewals;
    released_ = false;
    if (renewTakes) obtained_ += 60;
    return RequestResult::kAsked;
  }

  RequestResult Release(const Adapter&, const DhcpHold&, std::optional<Command>& again, Deadline) override {
    ++releases;
    released_ = true;
    again = Command{"/usr/sbin/counting", "eth1"};
    return RequestResult::kAsked;
  }

  std::map<uint32_t, int> looks;  // by adapter index
  int renewals = 0, releases = 0;
  bool renewTakes = true;  // a renewal gets a newer lease

 private:
  uint32_t manages_;
  bool released_ = false;
  int64_t obtained_ = 1000;
};

class Requests : public ::testing::Test {
 protected:
  Requests() {
    tree_.net().clients.clear();
    for (uint32_t manages : {0u, 3u, 0u}) {
      auto client = std::make_unique<CountingClient>(manages);
      clients_.push_back(client.get());
      tree_.net().clients.push_back(std::move(client));
    }
    for (uint32_t index : {2u, 3u, 4u})
      adapters_[index] = tree_.Adapter("eth" + std::to_string(index - 2), index, {"198.18.0.5"});
  }

  DWORD Ask(uint32_t index, LeaseRequest request, std::chrono::milliseconds limit = 5s) {
    return RequestLease(tree_.net(), index, request, std::chrono::steady_clock::now() + limit,
                        [&](uint32_t i) -> std::optional<Adapter> {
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
}

TEST_F(Requests, RefusedBeforeAnyClientIsAsked) {
  struct Case {
    const char* what;
    uint32_t index;
    DWORD result;
  };
  adapters_[5] = tree_.Adapter("-k", 5, {"198.18.0.6"});
  const Case cases[] = {
      {"an adapter no client manages", 2, ERROR_NOT_SUPPORTED},
      {"an index no adapter has", 9, ERROR_INVALID_PARAMETER},
      {"a name that reads as an option", 5, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(c.index, LeaseRequest::kRelease), c.result) << c.what;
  tree_.net().roots.user = tree_.net().roots.systemUser + 1;
  EXPECT_EQ(Ask(3, LeaseRequest::kRelease), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(clients_[1]->releases, 0);
  EXPECT_EQ(LooksOfAll().count(3), 0u) << "refused before anything is looked up";
}

TEST_F(Requests, ARenewalWithoutANewLeaseEndsAtTheDeadline) {
  clients_[1]->renewTakes = false;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Ask(3, LeaseRequest::kRenew, 300ms), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
  EXPECT_EQ(clients_[1]->renewals, 1) << "asked once, then waited for";
}

}  // namespace
}  // namespace dev::net
