// udhcpc's command line, as busybox 1.35 reads it.
#include <algorithm>
#include <string_view>

#include "device/net/clients/client.h"
#include "device/net/clients/udhcpc/udhcpc.h"
#include "device/net/text_tables.h"

namespace dev::net::udhcpc {
namespace {

// The short options that take a value (busybox's "V:H:h:F:i:p:r:s:T:t:A:O:x:P:").
bool TakesValue(char option) { return std::string_view("VHhFiprsTtAOxP").find(option) != std::string_view::npos; }

// The long options that take one.
bool LongTakesValue(std::string_view name) {
  static constexpr std::string_view kWithValue[] = {"vendorclass", "hostname", "fqdn",    "interface",
                                                    "pidfile",     "request",  "script",  "timeout",
                                                    "retries",     "tryagain", "request-option", "client-port"};
  return std::find(std::begin(kWithValue), std::end(kWithValue), name) != std::end(kWithValue);
}

// A count as busybox takes it: decimal, not negative; one it would not
// take (it would not have started) leaves the default.
void TakeCount(int64_t& count, std::string_view value) {
  if (const auto n = ParseDecimal(value); n && *n >= 0) count = *n;
}

void Take(Arguments& out, std::string_view option, std::string value) {
  if (option == "i" || option == "interface") out.interface = std::move(value);
  if (option == "p" || option == "pidfile") out.pidFile = std::move(value);
  if (option == "t" || option == "retries") TakeCount(out.discovers, value);
  if (option == "T" || option == "timeout") TakeCount(out.secondsBetween, value);
}

}  // namespace

std::chrono::seconds Arguments::TimeLimit() const {
  // Counted without overflow, up to the longest any request is waited for;
  // at least a second, so that a wait is ever looked at.
  const int64_t longest = std::chrono::duration_cast<std::chrono::seconds>(kLongestWait).count();
  const int64_t limit = secondsBetween == 0 ? 0 : std::min(discovers, longest / secondsBetween + 1) * secondsBetween;
  return std::chrono::seconds(std::clamp<int64_t>(limit, 1, longest));
}

Arguments ReadArguments(const Command& argv, size_t first) {
  Arguments out;
  for (size_t i = first; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a == "--") break;
    if (a.starts_with("--")) {
      const size_t equals = a.find('=');
      const std::string_view name = std::string_view(a).substr(2, equals == std::string::npos ? a.npos : equals - 2);
      if (equals != std::string::npos) {
        Take(out, name, a.substr(equals + 1));
      } else if (LongTakesValue(name) && i + 1 < argv.size()) {
        Take(out, name, argv[++i]);
      }
      continue;
    }
    if (a.size() < 2 || a[0] != '-') continue;
    // A cluster of flags, the first that takes a value ending it: with the
    // rest of the word, or the next word. -a's value is only ever attached.
    for (size_t at = 1; at < a.size(); ++at) {
      const char option = a[at];
      if (option == 'a') break;
      if (!TakesValue(option)) continue;
      if (at + 1 < a.size()) {
        Take(out, std::string_view(&option, 1), a.substr(at + 1));
      } else if (i + 1 < argv.size()) {
        Take(out, std::string_view(&option, 1), argv[++i]);
      }
      break;
    }
  }
  return out;
}

}  // namespace dev::net::udhcpc
