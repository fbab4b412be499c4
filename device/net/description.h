// The description that lets a user tell adapters apart: the interface's
// alias when set, else what the udev hardware database or sysfs says of the
// device behind it; empty for virtual links, which then show by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/net/rtnl_records.h"

namespace dev::net {

// What is known of a link's device, gathered from the system's files.
struct DeviceFacts {
  std::optional<std::string> udevEntry;  // /run/udev/data/n<index>
  std::string driver;                    // the device's driver's name
};

// The rule, on facts already gathered.
std::string Describe(const Link& link, const DeviceFacts& facts);

// Reads the facts of a link that has a device behind it.
DeviceFacts ReadDeviceFacts(const Link& link);

// Whether a link with a device behind it is a wireless one.
bool IsWireless(const Link& link);

// Later adapters whose description equals an earlier one's get " #2",
// " #3", ... so that every non-empty description is distinct.
void MakeDistinct(std::vector<std::string*>& descriptions);

}  // namespace dev::net
