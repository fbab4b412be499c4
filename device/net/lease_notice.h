// What the user is told when Renew or Release did not do what was asked:
// why, in their terms, and what would help, as the device's notice
// (device/core/notice.h). Short enough for the menu bar's row with any
// client's name; the adapter is the one the screen shows chosen.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "device/net/clients/client.h"
#include "device/net/lease_requests.h"

namespace dev::net {

enum class Unmet {
  kUnreadable,   // the adapters cannot be read at all
  kGone,         // the adapter is no longer there
  kOptionName,   // its name reads as an option, which no client is handed
  kNotManaged,   // no DHCP client manages it
  kClientSaid,   // the client did not take the request (RequestResult's kind)
  kNoOutcome,    // taken, but not done within the client's time
  kStopped,      // the user stopped waiting (Esc)
};

struct UnmetRequest {
  Unmet unmet;
  LeaseRequest request;
  std::string_view client;  // the client's name, where one manages the adapter
  bool held = false;        // a lease was held when asked
  RequestResult::Kind said = RequestResult::kAsked;
  std::chrono::seconds waited{0};
};

std::u16string NoticeOf(const UnmetRequest& r);

}  // namespace dev::net
