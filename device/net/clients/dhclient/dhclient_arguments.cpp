// dhclient's command line (options anywhere, the rest interface names),
// and the packet sockets it keeps.
#include <algorithm>
#include <utility>

#include "device/net/clients/dhclient/dhclient.h"
#include "device/net/text_tables.h"

namespace dev::net::dhclient {
namespace {

// The options that take a value.
bool TakesValue(std::string_view option) {
  // Options are matched as whole words: "-lf" takes the word after it, while "--timeout=5" stands
  // alone. The value of an option not listed here would be taken for an interface name.
  static constexpr std::string_view kWithValue[] = {
      "-p",  "-df", "-e",  "-lf", "-pf", "-cf", "-sf", "-s", "-g", "-C", "-H", "-F", "-V",
      "--timeout", "--decline-wait-time", "--address-prefix-len", "--dad-wait-time", "--prefix-len-hint",
      "--request-options"};
  return std::find(std::begin(kWithValue), std::end(kWithValue), option) != std::end(kWithValue);
}

// One option with its value, or one interface name (no option).
struct Argument {
  // Empty for an interface name, which is then in value. Both views point into the argv being
  // walked, so they must not outlive it.
  std::string_view option;
  std::optional<std::string_view> value;
};

template <typename Fn>
void EachArgument(const Command& argv, Fn fn) {
  // Starts after the program's name. An option that wants a value but is the last word is passed
  // on without one.
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a.empty() || a[0] != '-')
      fn(Argument{{}, a});
    else if (TakesValue(a) && i + 1 < argv.size())
      fn(Argument{a, argv[++i]});
    else
      fn(Argument{a, std::nullopt});
  }
}

// argv[0], then the arguments the filter keeps, in their order.
template <typename Keep>
Command Filtered(const Command& argv, Keep keep) {
  // at() throws on an empty command, so callers need at least the program in it.
  Command out{argv.at(0)};
  EachArgument(argv, [&](const Argument& a) {
    // The filter sees the option alone, so a dropped option takes its value with it. Interface
    // names come with an empty option, which both filters here keep.
    if (!keep(a.option)) return;
    if (!a.option.empty()) out.emplace_back(a.option);
    if (a.value) out.emplace_back(*a.value);
  });
  return out;
}

}  // namespace

Arguments ReadArguments(const Command& argv) {
  Arguments out;
  EachArgument(argv, [&](const Argument& a) {
    if (a.option.empty()) out.interfaces.emplace_back(*a.value);
    if (a.option == "-lf" && a.value) out.leaseFile = *a.value;
  });
  return out;
}

Command RestartArguments(const Command& argv) {
  // None of these four takes a value. "-nw" goes too because the caller that starts the client
  // puts its own in: "dhclient -d -lf F eth0" becomes "dhclient -lf F eth0".
  return Filtered(argv, [](std::string_view o) { return o != "-d" && o != "-nw" && o != "-r" && o != "-x"; });
}

bool IsRestartFor(const Command& argv, const std::string& interface) {
  // The check for an empty command must come before RestartArguments, which needs argv[0]. A
  // command that the filter leaves unchanged has none of the dropped options; one naming no
  // interface, or two, is turned down.
  return !argv.empty() && IsPlainArgument(interface) && RestartArguments(argv) == argv &&
         ReadArguments(argv).interfaces == std::vector<std::string>{interface};
}

Command QuietStop(const Command& argv, const std::string& script) {
  // The client's own -sf goes, so the given script is the only one, while -pf stays because -x
  // finds the running client by its pid file. "dhclient -sf S -pf P eth0" with script T becomes
  // "dhclient -x -sf T -pf P eth0".
  Command out = Filtered(RestartArguments(argv), [](std::string_view o) { return o != "-sf"; });
  out.insert(out.begin() + 1, {"-x", "-sf", script});
  return out;
}

std::vector<uint32_t> PacketSocketInterfaces(std::string_view procNetPacket) {
  // sk RefCnt Type Proto Iface R Rmem User Inode
  std::vector<uint32_t> interfaces;
  bool heading = true;
  EachLine(procNetPacket, [&](std::string_view line) {
    const auto words = Words(line);
    // The exchange comes first so that it skips just the heading line. Word 7 is the socket's
    // user, and only root's are kept.
    if (std::exchange(heading, false) || words.size() < 9 || words[7] != "0") return;
    // Index 0 is a socket bound to no single interface. The upper bound keeps the cast from
    // cutting a larger number down to another interface's index.
    if (const auto index = ParseDecimal(words[4]); index && *index > 0 && *index <= UINT32_MAX)
      interfaces.push_back(static_cast<uint32_t>(*index));
  });
  return interfaces;
}

}  // namespace dev::net::dhclient
