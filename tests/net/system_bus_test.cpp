// A system bus that takes the connection and then stops answering, at each
// step of the exchange in turn: NetworkManager's lookup gives up within
// the bound of the exchange that went unanswered and says which it was,
// instead of waiting as long as the bus library's defaults would, and the
// queries right after it leave that bus alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/client_tree.h"
#include "tests/net/fake_system_bus.h"
#include "tests/net/trace_file.h"

namespace dev::net {
namespace {

using net_test::ClientTree;
using net_test::FakeSystemBus;

// Far more than one exchange's bound, far less than the library's own.
constexpr auto kPatience = std::chrono::seconds(6);

// A bus socket that takes connections and gets no further with them than
// its step of the authentication: none at all, the server's OK to the
// client's AUTH line alone, or the whole of it (OK and AGREE_UNIX_FD),
// after which the client's Hello goes unanswered.
class StallingSocket {
 public:
  enum class Step { kNothing, kOkOnly, kWholeAuthentication };

  StallingSocket(const std::string& path, Step step) : step_(step) {
    listening_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (listening_ < 0 || bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listening_, 8) != 0 || pipe2(stop_, O_CLOEXEC) != 0)
      throw std::runtime_error("cannot listen at " + path);
    if (step_ != Step::kNothing) server_ = std::thread([this] { Serve(); });
  }
  ~StallingSocket() {
    [[maybe_unused]] const ssize_t n = write(stop_[1], "x", 1);
    if (server_.joinable()) server_.join();
    for (int fd : connections_) close(fd);
    for (int fd : {listening_, stop_[0], stop_[1]}) close(fd);
  }
  StallingSocket(const StallingSocket&) = delete;
  StallingSocket& operator=(const StallingSocket&) = delete;

  // All the clients sent.
  std::string Heard() const {
    const std::lock_guard lock(mutex_);
    return heard_;
  }

 private:
  void Serve() {
    for (;;) {
      std::vector<pollfd> p = {{stop_[0], POLLIN, 0}, {listening_, POLLIN, 0}};
      for (int fd : connections_) p.push_back({fd, POLLIN, 0});
      if (poll(p.data(), p.size(), -1) < 0 || (p[0].revents & POLLIN)) return;
      if (p[1].revents & POLLIN)
        if (const int fd = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC); fd >= 0) connections_.push_back(fd);
      for (size_t i = 2; i < p.size(); ++i)
        if (p[i].revents & (POLLIN | POLLHUP)) Take(p[i].fd);
    }
  }

  void Take(int fd) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    const std::lock_guard lock(mutex_);
    const bool authStarts = heard_.find("AUTH") == std::string::npos;
    heard_.append(buffer, static_cast<size_t>(n));
    if (!authStarts || heard_.find("AUTH") == std::string::npos) return;
    std::string answer = "OK 0123456789abcdef0123456789abcdef\r\n";
    if (step_ == Step::kWholeAuthentication) answer += "AGREE_UNIX_FD\r\n";
    [[maybe_unused]] const ssize_t w = write(fd, answer.data(), answer.size());
  }

  Step step_;
  int listening_ = -1;
  int stop_[2] = {-1, -1};
  std::vector<int> connections_;
  mutable std::mutex mutex_;
  std::string heard_;
  std::thread server_;
};

// What stands at the bus's socket for one case.
struct Stalled {
  std::unique_ptr<StallingSocket> socket;
  std::unique_ptr<FakeSystemBus> bus;
  // What it was sent: the bytes, or the calls.
  std::string Heard() const {
    if (socket) return socket->Heard();
    std::string calls;
    for (const std::string& c : bus->Calls()) calls += c + "\n";
    return calls;
  }
};

struct Case {
  const char* what;
  std::function<Stalled(const std::string& path)> serve;
  const char* heard;   // what shows the client got as far as the step left unanswered
  const char* traced;  // what the trace says of the exchange that went unanswered
};

Stalled Socket(const std::string& path, StallingSocket::Step step) {
  return {std::make_unique<StallingSocket>(path, step), nullptr};
}

Stalled BusIgnoring(const std::string& path, const char* member) {
  Stalled s{nullptr, std::make_unique<FakeSystemBus>(path)};
  s.bus->Own("org.freedesktop.NetworkManager");
  s.bus->Ignore(member);
  return s;
}

TEST(SystemBus, EachExchangeLeftUnansweredEndsTheLookupWithinItsBound) {
  const Case cases[] = {
      {"takes the connection, reads nothing",
       [](const std::string& p) { return Socket(p, StallingSocket::Step::kNothing); }, "",
       "system_bus_socket: no answer within 2000 ms"},
      {"answers AUTH, not NEGOTIATE_UNIX_FD",
       [](const std::string& p) { return Socket(p, StallingSocket::Step::kOkOnly); }, "NEGOTIATE_UNIX_FD\r\n",
       "system_bus_socket: no answer within 2000 ms"},
      {"authenticates, leaves Hello unanswered",
       [](const std::string& p) { return Socket(p, StallingSocket::Step::kWholeAuthentication); }, "BEGIN\r\n",
       "system_bus_socket: no answer within 2000 ms"},
      {"answers Hello, not NameHasOwner", [](const std::string& p) { return BusIgnoring(p, "NameHasOwner"); },
       "NameHasOwner", "org.freedesktop.DBus.NameHasOwner org.freedesktop.NetworkManager: no answer within 2000 ms"},
      {"answers NameHasOwner, not GetManagedObjects",
       [](const std::string& p) { return BusIgnoring(p, "GetManagedObjects"); }, "GetManagedObjects",
       "org.freedesktop.DBus.ObjectManager.GetManagedObjects: no answer within 2000 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const net_test::TraceFile trace;
    ClientTree tree;
    std::filesystem::create_directories(tree.Path("run/NetworkManager"));
    std::filesystem::create_directories(tree.Path("run/dbus"));
    const std::string socket = tree.Path("run/dbus/system_bus_socket");
    Stalled stalled = c.serve(socket);
    const Adapter eth0 = tree.Adapter("eth0", 2, {"198.18.0.104"});
    auto lookup = std::async(std::launch::async, [&] { return tree.HoldOf(eth0).state; });
    const bool inTime = lookup.wait_for(kPatience) == std::future_status::ready;
    const std::string heard = stalled.Heard();
    // The next query, a moment later, leaves the bus alone.
    if (inTime) {
      EXPECT_EQ(tree.HoldOf(eth0).state, LeaseState::kNotManaged);
    }
    const std::string heardThen = stalled.Heard();
    // A lookup still waiting ends once the bus hangs up.
    stalled = {};
    ASSERT_TRUE(inTime) << "the lookup waited on past " << kPatience.count() << " s";
    EXPECT_EQ(lookup.get(), LeaseState::kNotManaged);
    EXPECT_NE(heard.find(c.heard), std::string::npos) << heard;
    EXPECT_TRUE(trace.Says(c.traced)) << trace.Text();
    EXPECT_EQ(heardThen, heard);
    EXPECT_TRUE(trace.Says("system_bus_socket not asked: it left an exchange unanswered ")) << trace.Text();
  }
}

TEST(SystemBus, ABusThatRefusesIsAskedAgainAtTheNextQuery) {
  const net_test::TraceFile trace;
  ClientTree tree;
  std::filesystem::create_directories(tree.Path("run/NetworkManager"));
  tree.Socket("run/dbus/system_bus_socket");  // bound, not listening
  const Adapter eth0 = tree.Adapter("eth0", 2, {"198.18.0.104"});
  for (int i = 0; i < 2; ++i) EXPECT_EQ(tree.HoldOf(eth0).state, LeaseState::kNotManaged);
  const std::string text = trace.Text();
  const std::string refused = "system_bus_socket: ECONNREFUSED";
  const size_t first = text.find(refused);
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find(refused, first + 1), std::string::npos) << text;
  EXPECT_EQ(text.find("not asked"), std::string::npos) << text;
}

}  // namespace
}  // namespace dev::net
