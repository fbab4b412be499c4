// The simulated sockets: start-up and clean-up, host name, look-up, text.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/sim/net/network.h"
#include "platform/sockets.h"

namespace {

// The size goes as an int: with size_t the C library's own gethostname would be
// chosen, and gtest's headers declare it.
class SocketsTest : public ::testing::Test {
 protected:
  void SetUp() override { net.Reset(); }
  dev::sim::Network& net = dev::sim::TheNetwork();
  WSADATA data{};
};

// Walks the list up to its closing null pointer. Each inet_ntoa call lands in the call log too,
// which is why the log expected below has one entry per address.
std::vector<std::string> Addresses(const HOSTENT* entry) {
  std::vector<std::string> texts;
  for (char** a = entry->h_addr_list; *a != nullptr; ++a) {
    IN_ADDR in;
    // An entry is four raw address bytes behind a char pointer, so they are copied and not read
    // through a cast.
    std::memcpy(&in.s_addr, *a, 4);
    // The text is copied into a string at once, because inet_ntoa reuses its buffer.
    texts.push_back(inet_ntoa(in));
  }
  return texts;
}

TEST_F(SocketsTest, AStatisticsRunInOrder) {
  net.socketHostName = "handheld";
  net.hostAddresses = std::vector<std::string>{"198.18.0.5", "198.19.255.254"};
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  EXPECT_EQ(data.wVersion, 0x0101);
  EXPECT_EQ(net.OpenSocketSessions(), 1);
  char name[255];
  ASSERT_EQ(gethostname(name, static_cast<int>(sizeof name)), 0);
  EXPECT_STREQ(name, "handheld");
  HOSTENT* entry = gethostbyname(name);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->h_name, "handheld");
  EXPECT_EQ(entry->h_addrtype, AF_INET_DEVICE);
  EXPECT_EQ(entry->h_length, 4);
  EXPECT_EQ(entry->h_aliases[0], nullptr);
  EXPECT_EQ(Addresses(entry), (std::vector<std::string>{"198.18.0.5", "198.19.255.254"}));
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(net.OpenSocketSessions(), 0);
  EXPECT_EQ(net.Calls(), (std::vector<std::string>{"WSAStartup 0x0101", "gethostname", "gethostbyname handheld",
                                                   "inet_ntoa 198.18.0.5", "inet_ntoa 198.19.255.254",
                                                   "WSACleanup"}));
}

TEST_F(SocketsTest, LookUpOutcomes) {
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  // No value means the look-up fails with null; the empty list set next means it succeeds with an
  // entry whose address list ends at once.
  net.hostAddresses.reset();
  EXPECT_EQ(gethostbyname("handheld"), nullptr);
  net.hostAddresses = std::vector<std::string>{};
  HOSTENT* none = gethostbyname("handheld");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->h_addr_list[0], nullptr);
  // 300 does not fit in an octet. A malformed address set by the test throws, and so cannot pass
  // for a failed look-up.
  net.hostAddresses = std::vector<std::string>{"198.18.0.300"};
  EXPECT_THROW(gethostbyname("handheld"), std::invalid_argument);
  // The malformed address is still set, yet nothing is thrown: a null name is turned away before
  // the addresses are parsed.
  EXPECT_EQ(gethostbyname(nullptr), nullptr);
  WSACleanup();
}

TEST_F(SocketsTest, FailuresAsATestSetsThem) {
  net.socketHostName = "a-rather-long-host-name";
  // Too small for the host name, whose 23 characters need 24 bytes with the closing zero.
  char name[8];
  net.hostAddresses = std::vector<std::string>{"198.18.0.5"};
  // Before start-up nothing answers.
  EXPECT_EQ(gethostname(name, static_cast<int>(sizeof name)), SOCKET_ERROR);
  EXPECT_EQ(gethostbyname("x"), nullptr);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);

  // A failed start-up opens no session, so the single successful one below is matched by the
  // single WSACleanup at the end.
  net.startupResult = WSASYSNOTREADY;
  EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), &data), WSASYSNOTREADY);
  EXPECT_EQ(net.OpenSocketSessions(), 0);
  net.startupResult = 0;
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  // A marker, so that a partly copied name would show.
  std::memset(name, '#', sizeof name);
  EXPECT_EQ(gethostname(name, static_cast<int>(sizeof name)), SOCKET_ERROR);  // does not fit: nothing written
  EXPECT_EQ(name[0], '#');
  net.hostNameResult = SOCKET_ERROR;
  EXPECT_EQ(gethostname(name, static_cast<int>(sizeof name)), SOCKET_ERROR);
  EXPECT_EQ(WSACleanup(), 0);
}

}  // namespace
