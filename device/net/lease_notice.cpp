/*
 * Words an unmet renew or release request as one line of text for the user, in UTF-16. NoticeOf
 * converts what Text picks by the way the request went unmet; where the client itself answered,
 * Text leaves the wording to ClientSaid. Cases that break out of either switch get the general
 * sentence after it.
 */
#include "device/net/lease_notice.h"

#include "device/core/utf16.h"

namespace dev::net {
namespace {

std::string ClientSaid(const UnmetRequest& r, const std::string& client, const char* verb) {
  switch (r.said) {
    case RequestResult::kRefused:
      return client + " lets only root " + verb + "; run Pelmora with sudo";
    case RequestResult::kNotAuthorized:
      return client + " does not let this user " + verb + "; run Pelmora with sudo";
    case RequestResult::kNotSupported:
      // Only renewing a held lease has the way round of releasing first; a release, or a renewal
      // with nothing held, is sent to the client's own tools.
      if (r.request == LeaseRequest::kRenew && r.held)
        return client + " cannot renew a held lease; use Release, then Renew";
      return client + " cannot " + verb + " this adapter; use its own tools";
    case RequestResult::kTimedOut:
      return client + " did not answer in time; try again";
    case RequestResult::kFailed:
    case RequestResult::kAsked:
    case RequestResult::kStopped:  // told as Unmet::kStopped
      break;
  }
  // Its own log tells why; the trace, which tells what it said, is for
  // whoever turned it on.
  return client + " could not " + verb + "; try again, or see its log";
}

std::string Text(const UnmetRequest& r) {
  const bool release = r.request == LeaseRequest::kRelease;
  const char* verb = release ? "release" : "renew";
  const std::string client(r.client);
  const std::string waited = std::to_string(r.waited.count()) + " s";
  switch (r.unmet) {
    case Unmet::kUnreadable:
      return std::string("The adapters cannot be read: no client was asked to ") + verb;
    case Unmet::kGone:
      return std::string("This adapter is gone: there is nothing to ") + verb;
    case Unmet::kOptionName:
      return "This adapter's name reads as an option: no client is asked";
    case Unmet::kNotManaged:
      return std::string("No DHCP client manages this adapter: there is no lease to ") + verb;
    case Unmet::kClientSaid:
      return ClientSaid(r, client, verb);
    case Unmet::kNoOutcome:
      // Release is settled first, so the two lines below speak of renewals only: one with a lease
      // still held, one with none.
      if (release) return client + " still holds the lease after " + waited + "; use its own tools";
      if (r.held) return "No DHCP server answered in " + waited + "; lease and address unchanged";
      return "No DHCP server answered in " + waited + "; " + client + " goes on asking";
    case Unmet::kStopped:
      break;
  }
  // Takes the noun, as verb would not fit: a stopped renewal with dhcpcd ends "dhcpcd carries on
  // with the renewal".
  return "Stopped waiting; " + client + " carries on with the " + (release ? "release" : "renewal");
}

}  // namespace

std::u16string NoticeOf(const UnmetRequest& r) { return core::FromUtf8(Text(r)); }

}  // namespace dev::net
