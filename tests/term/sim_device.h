// The simulated device that the terminal tests' program runs on: what it
// holds, so that the tests know what the screen must show.
#pragma once

#include <ctime>

namespace term_test {

inline constexpr char kSimAdapterName[] = "eth0";
inline constexpr char kSimDescription[] = "Oribel Ethernet";
inline constexpr char kSimAddress[] = "198.18.0.5";
inline constexpr char kSimDhcpServer[] = "198.18.0.1";
inline constexpr std::time_t kSimLeaseObtained = 1797590734;  // 2026-12-18
inline constexpr std::time_t kSimLeaseExpires = 1797677134;
// The second adapter's description holds a title change, a bell, a cursor
// hide, a C1 CSI and a colour change, as a hostile driver could name it.
inline constexpr char kSimHostileDescription[] =
    "Evil\x1b]0;owned\x07\x1b[?25l\x9b" "31m\x1b[41mNIC";

}  // namespace term_test
