// Every DHCP client's name as its users know it, as the clients' table
// gives them (checked against it by net_test): for tests of what is told
// with any client's name.
#pragma once

#include <string_view>

namespace net_test {

inline constexpr std::string_view kClientNames[] = {"dhcpcd",         "dhclient", "systemd-networkd",
                                                    "NetworkManager", "udhcpc",   "ConnMan"};

}  // namespace net_test
