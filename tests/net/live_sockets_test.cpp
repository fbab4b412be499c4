// The sockets library's start-up protocol and texts. Only names that need no
// name server are looked up here; the others are in the namespace labs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/sockets.h"

namespace {

// Exercises start-up, clean-up and look-up in one process, where the library keeps count of
// start-ups between calls. The tests that start the library also give their start-ups back,
// because the second test expects the look-ups to fail while none is open. The third then starts
// it once and checks what gethostname, gethostbyname and inet_ntoa give.
TEST(Sockets, StartUpVersionsAndCleanUpBalance) {
  WSADATA data;
  struct Case {
    WORD version;
    int result;
  };
  const Case cases[] = {{MAKEWORD(1, 0), WSAVERNOTSUPPORTED}, {MAKEWORD(0, 9), WSAVERNOTSUPPORTED},
                        {MAKEWORD(1, 1), 0}, {MAKEWORD(2, 2), 0}};
  int started = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(WSAStartup(c.version, &data), c.result) << c.version;
    if (c.result == 0) {
      ++started;
      // The version agreed on is 1.1 even for the caller that asks for 2.2.
      EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
      EXPECT_GT(std::strlen(data.szDescription), 0u);
    }
  }
  // A failed start-up owes no clean-up, so it is not counted: two succeed above, two clean-ups
  // pass and the third fails.
  EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), nullptr), WSAEFAULT);
  for (int i = 0; i < started; ++i) EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR) << "one clean-up per start-up";
}

TEST(Sockets, NothingBeforeStartUp) {
  char name[256];
  EXPECT_EQ(gethostname(name, 255), SOCKET_ERROR);
  EXPECT_EQ(gethostbyname("localhost"), nullptr);
}

TEST(Sockets, HostNameLookUpAndAddressText) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  char name[256] = {};
  ASSERT_EQ(gethostname(name, 255), 0);
  EXPECT_GT(std::strlen(name), 0u);
  // One byte has room for the terminator alone, and the name is known by now not to be empty.
  EXPECT_EQ(gethostname(name, 1), SOCKET_ERROR) << "no room for the name";
  EXPECT_EQ(gethostname(nullptr, 255), SOCKET_ERROR);

  const HOSTENT* e = gethostbyname("198.18.0.77");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->h_addrtype, AF_INET_DEVICE);
  EXPECT_EQ(e->h_length, 4);
  ASSERT_NE(e->h_addr_list[0], nullptr);
  IN_ADDR a;
  // Both sides hold the bytes in network order, so they are copied without a swap.
  std::memcpy(&a.s_addr, e->h_addr_list[0], 4);
  EXPECT_STREQ(inet_ntoa(a), "198.18.0.77");
  EXPECT_EQ(e->h_addr_list[1], nullptr);

  struct Case {
    unsigned char bytes[4];
    const char* text;
  };
  const Case cases[] = {{{0, 0, 0, 0}, "0.0.0.0"}, {{255, 255, 255, 255}, "255.255.255.255"}, {{198, 18, 1, 2}, "198.18.1.2"}};
  for (const Case& c : cases) {
    std::memcpy(&a.s_addr, c.bytes, 4);
    EXPECT_STREQ(inet_ntoa(a), c.text);
  }
  EXPECT_EQ(WSACleanup(), 0);
}

}  // namespace
