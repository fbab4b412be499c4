// dhcpcd's control socket, spoken as its own front end speaks it: a
// request is its arguments, each ended by a zero byte; a reply is frames,
// each its length (a size_t) and then its bytes, and a lease dump first
// says how many frames follow.
//
// A daemon with privilege separation (dhcpcd 9.4) serves one client at a
// time, and lets it go only once it has written it a reply: a request
// that gets none (-k, -n, -N, or -U with no lease to tell) leaves it
// refusing every later one until it is restarted, also those of dhcpcd's
// own command line. So every request here is followed, in the same
// message, by "--version", which always gets a reply (a newline at the
// end of a request's last argument ends it).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/net/client_command.h"
#include "device/net/clients/client.h"
#include "device/net/system_roots.h"

namespace dev::net::dhcpcd {

enum class Asking { kAction, kDump };

struct Reply {
  enum class State { kPartial, kComplete, kMalformed } state = State::kPartial;
  std::vector<std::string> dump;  // a dump's frames, once complete
};

// What the bytes a daemon has written so far make of the reply to one
// request and its "--version".
Reply SplitReply(std::string_view bytes, Asking asking);

// What the daemon answered: a dump's frames (none for an action), or why
// there is no answer: the socket is root's alone (kRefused: dhcpcd keeps
// its control socket so), no answer by the deadline (kTimedOut), or no
// daemon there, another's, or one that answered nonsense (kFailed).
struct Answer {
  std::optional<std::vector<std::string>> frames;
  RequestResult failure = RequestResult::kFailed;
};

// Sends the request to the daemon's socket and waits for the reply until
// the deadline. An action goes only to a dhcpcd in our network and mount
// namespaces (which only root can tell); a dump is a look any user may
// take.
Answer Ask(const SystemRoots& roots, const std::string& socketPath, const Command& request, Asking asking,
           Deadline deadline);

}  // namespace dev::net::dhcpcd
