// systemd-networkd's state files: KEY=VALUE lines, values possibly quoted.
#include "device/core/dotted_quad.h"
#include "device/net/clients/networkd/networkd.h"
#include "device/net/text_tables.h"

namespace dev::net::networkd {
namespace {

// Takes off one pair of matching quotes. A value that is a single quote character is left alone,
// as it would otherwise count as both ends of a pair.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Calls fn(key, value) for each KEY=VALUE line, the value as it stands.
template <typename Fn>
void EachValue(std::string_view text, Fn fn) {
  EachLine(text, [&](std::string_view line) {
    // The first = splits the line, so a value may itself contain more of them.
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string_view::npos) return;
    fn(line.substr(0, eq), line.substr(eq + 1));
  });
}

}  // namespace

std::optional<LeaseFile> ParseLease(std::string_view text) {
  LeaseFile file;
  EachValue(text, [&](std::string_view key, std::string_view quoted) {
    const std::string_view value = Unquote(quoted);
    // An address that does not parse becomes 0, which the check below takes as no lease at all. A
    // bad server address only leaves the server 0.
    if (key == "ADDRESS") file.lease.address = core::ParseIPv4(value).value_or(0);
    if (key == "SERVER_ADDRESS") file.lease.server = core::ParseIPv4(value).value_or(0);
    if (key == "LIFETIME") file.leaseTime = ParseDecimal(value);
  });
  if (file.lease.address == 0) return std::nullopt;
  return file;
}

Lease LeaseFile::ObtainedAt(int64_t moment) const {
  Lease timed = lease;
  // Without a LIFETIME the copy goes back with its times unset.
  if (leaseTime) SetLeaseTimes(timed, moment, *leaseTime);
  return timed;
}

std::vector<std::string> NetworkFiles(std::string_view linkState) {
  std::vector<std::string> files;
  EachValue(linkState, [&](std::string_view key, std::string_view value) {
    // Put at the front whichever key comes first in the text, so that the drop-ins stay behind it
    // and override it.
    if (key == "NETWORK_FILE" && !value.empty()) files.insert(files.begin(), std::string(Unquote(value)));
    if (key != "NETWORK_FILE_DROPINS") return;
    for (const std::string_view dropIn : Words(value)) files.emplace_back(Unquote(dropIn));
  });
  return files;
}

bool AsksForDhcp4(std::string_view networkFile, bool before) {
  std::string_view section;
  // A file with no DHCP= under [Network] hands on the earlier answer: after a file that said yes,
  // a drop-in that sets other things still gives true.
  bool asks = before;
  EachLine(networkFile, [&](std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.starts_with('[')) section = line;
    if (section != "[Network]" || !line.starts_with("DHCP")) return;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    while (key.ends_with(' ')) key.remove_suffix(1);
    while (value.starts_with(' ')) value.remove_prefix(1);
    // The prefix test above also lets through longer keys such as DHCPServer, which say nothing
    // about the client.
    if (key != "DHCP") return;
    // Any other value, such as no or ipv6, turns an earlier yes off again.
    asks = value == "yes" || value == "ipv4" || value == "true" || value == "on" || value == "1";
  });
  return asks;
}

}  // namespace dev::net::networkd
