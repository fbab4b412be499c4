// Network-order IPv4 addresses from text, for fixtures.
#pragma once

#include <arpa/inet.h>

#include <cstdint>

namespace net_test {

inline uint32_t A(const char* text) { return inet_addr(text); }

}  // namespace net_test
