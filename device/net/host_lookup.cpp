#include "device/net/host_lookup.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <tuple>

#include "device/core/signals_held.h"
#include "device/core/trace.h"
#include "device/core/unique_fd.h"
#include "device/core/wait.h"
#include "device/net/platform_records.h"

namespace dev::net {
namespace {

// A name server that does not answer must not hold the program up for
// long: the time of one try of the resolver's by its default options.
constexpr std::chrono::seconds kResolverLimit{5};

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// What the C library's resolver says, as long as it takes.
std::vector<uint32_t> AskResolver(const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::vector<uint32_t> out;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return out;
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> hold(found, freeaddrinfo);
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
    const uint32_t v = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
    if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
  }
  return out;
}

}  // namespace

std::optional<std::string> SystemHostName() {
  utsname u;
  if (uname(&u) != 0) return std::nullopt;
  return std::string(u.nodename);
}

bool IsOwnHostName(const std::string& name, const std::string& hostName) {
  if (name.empty()) return true;
  const std::string_view asked = name.ends_with('.') ? std::string_view(name).substr(0, name.size() - 1) : name;
  return SameName(asked, hostName) || SameName(asked, ShowableText(hostName));
}

std::vector<uint32_t> OwnAddresses(const KernelTables& tables, size_t most) {
  // nss-myhostname's order: scope, link, then the address's bytes.
  std::vector<std::tuple<uint8_t, uint32_t, uint32_t, uint32_t>> found;  // scope, link, ntohl(address), address
  for (const auto& [index, addresses] : tables.addresses) {
    const auto link = tables.links.find(index);
    if (link == tables.links.end() || !(link->second.flags & IFF_UP)) continue;
    for (const Address& a : addresses)
      if (!(a.flags & IFA_F_DEPRECATED) && a.scope != RT_SCOPE_HOST && a.scope != RT_SCOPE_NOWHERE)
        found.emplace_back(a.scope, index, ntohl(a.address), a.address);
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::vector<uint32_t> out;
  for (const auto& f : found) {
    if (out.size() == most) break;
    out.push_back(std::get<3>(f));
  }
  if (out.empty() && most > 0) out.push_back(htonl(INADDR_LOOPBACK + 1));
  return out;
}

std::vector<uint32_t> ResolveIPv4(const std::string& name) {
  // The resolver waits on name servers as long as its options say (minutes
  // by some): it asks from a thread of its own, which closes its end of
  // the pipe once it has the answer, and the answer is waited for here.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  const core::UniqueFd answered(ends[0]);
  core::UniqueFd done(ends[1]);
  std::promise<std::vector<uint32_t>> promise;
  std::future<std::vector<uint32_t>> answer = promise.get_future();
  try {
    // The thread takes no signal: the process's handlers run where the
    // program does.
    const core::SignalsHeld held;
    std::thread([name, promise = std::move(promise), done = std::move(done)]() mutable {
      promise.set_value(AskResolver(name));
    }).detach();
  } catch (const std::system_error& e) {
    core::Trace("net: resolver: no thread to ask in: ", e.what());
    return {};
  }
  pollfd p{answered.get(), POLLIN, 0};
  if (!core::WaitReady({&p, 1}, core::WaitClock::now() + kResolverLimit)) {
    core::Trace("net: resolver: ", name, ": no answer within ", static_cast<long>(kResolverLimit.count()), " s");
    return {};
  }
  return answer.get();
}

unsigned OpenFileLimit() {
  rlimit r;
  if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 0xFFFF;
  return static_cast<unsigned>(std::min<rlim_t>(r.rlim_cur, 0xFFFF));
}

}  // namespace dev::net
