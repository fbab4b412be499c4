// A system bus served by this process, with libsystemd's own server side:
// it answers Hello and NameHasOwner as a bus does, and each method call it
// was given a reply for with that reply, recorded from the real service by
// `busctl --json=short call ...` (tests/net/recorded), or with the error
// the service gave; a member it was told to ignore it never answers, as a
// hung bus or service would not. Every call is kept.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

namespace net_test {

class FakeSystemBus {
 public:
  explicit FakeSystemBus(const std::string& socketPath);
  ~FakeSystemBus();
  FakeSystemBus(const FakeSystemBus&) = delete;
  FakeSystemBus& operator=(const FakeSystemBus&) = delete;

  // A service on the bus, and its reply to a call (busctl's JSON of it),
  // or its error: to a call with these arguments (their text, as busctl
  // takes them: "i" "2"), or, given none, with any.
  void Own(const std::string& service);
  void Answer(const std::string& path, const std::string& interface, const std::string& member,
              nlohmann::json reply, std::optional<std::vector<std::string>> arguments = std::nullopt);
  void Refuse(const std::string& path, const std::string& interface, const std::string& member,
              const std::string& error, const std::string& message,
              std::optional<std::vector<std::string>> arguments = std::nullopt);
  // Calls of that member ("Hello", "NameHasOwner", ...) go unanswered.
  void Ignore(const std::string& member);

  // The calls recorded for a client in a lab (its bus-replies.json), as
  // root or as another user made them.
  void AnswerAsRecorded(const std::string& client, bool asAnotherUser = false);

  // "member path" of every call, Hello's too, in order.
  std::vector<std::string> Calls() const;
  int Connections() const { return connections_; }

 private:
  void Serve();
  void ServeConnection(int fd);

  int listening_ = -1;
  int stop_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::set<std::string> owned_;
  std::set<std::string> ignored_;
  // By path, interface, member and arguments (empty: any); a reply, or an
  // error {"name", "message"}.
  using Key = std::tuple<std::string, std::string, std::string, std::optional<std::vector<std::string>>>;
  std::map<Key, nlohmann::json> replies_;
  std::vector<std::string> calls_;
  std::atomic<int> connections_{0};
  std::thread server_;
};

}  // namespace net_test
