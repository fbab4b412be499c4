// The description that lets a user tell adapters apart: the interface's
// name, then what is known of it: its alias when set, else what the udev
// hardware database or sysfs says of the device behind it (nothing more
// for virtual links).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "device/net/rtnl_messages.h"
#include "device/net/system_roots.h"

namespace dev::net {

// What is known of a link's device, gathered from the system's files.
struct DeviceFacts {
  std::optional<std::string> udevEntry;  // run/udev/data/n<index>
  std::string driver;                    // the device's driver's name
};

// The rule, on facts already gathered (UTF-8, as the system has it).
std::string Describe(const Link& link, const DeviceFacts& facts);

// Reads the facts of a link that has a device behind it.
DeviceFacts ReadDeviceFacts(const SystemRoots& roots, const Link& link);

// Whether a link with a device behind it is a wireless one.
bool IsWireless(const SystemRoots& roots, const Link& link);

}  // namespace dev::net
