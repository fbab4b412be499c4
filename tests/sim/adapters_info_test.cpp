// GetAdaptersInfo on the simulated device: the size protocol, the records
// and every chain inside the caller's buffer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/sim/net/network.h"
#include "sim_buffer.h"

namespace {

using dev::sim::Adapter;
using simtest::QueryTwice;

// Runs GetAdaptersInfo against the one simulated network that TheNetwork hands out. A test
// describes its adapters as plain Adapter values and puts them into net.adapters. It then lets
// QueryTwice make the size query and the fill, or calls with its own CallerBuffer when the size
// itself is under test. What comes back is read through the raw IP_ADAPTER_INFO records. The
// network object is shared by the tests, so SetUp resets it before each one; otherwise adapters,
// forced results and logged calls would carry over.
class AdaptersInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { net.Reset(); }
  dev::sim::Network& net = dev::sim::TheNetwork();
};

// The fully populated adapter. The record embeds one address and one gateway, so three addresses
// and two gateways need 2 + 1 = 3 spare IP_ADDR_STRING links behind the records.
Adapter Wireless() {
  Adapter a;
  a.name = "wlan0";
  a.description = "Oribel 802.11b Card";
  a.hardwareAddress = {0x00, 0x0B, 0xCD, 0x12, 0x34, 0xF0};
  a.index = 3;
  a.type = IF_TYPE_IEEE80211;
  a.dhcpEnabled = true;
  a.addresses = {{"198.18.0.5", "255.255.254.0"}, {"198.18.7.9", "255.255.255.0"}, {"198.19.0.1", "255.255.0.0"}};
  a.gateways = {"198.18.0.1", "198.18.0.2"};
  a.dhcpServer = "198.18.0.1";
  a.primaryWins = "198.18.0.3";
  a.secondaryWins = "198.18.0.4";
  a.leaseObtained = 1700000000;
  a.leaseExpires = 1700003600;
  return a;
}

// The bare adapter: without addresses or gateways it needs exactly sizeof(IP_ADAPTER_INFO), which
// the size tests below count on.
Adapter Serial() {
  Adapter a;
  a.name = "ppp0";
  a.index = 7;
  a.type = MIB_IF_TYPE_PPP;
  return a;
}

std::vector<std::string> Chain(const IP_ADDR_STRING& first, const simtest::CallerBuffer& buffer, bool masks) {
  std::vector<std::string> texts;
  for (const IP_ADDR_STRING* link = &first; link != nullptr; link = link->Next) {
    // The first link is a member of the record itself; the later ones are separate and must have
    // been placed in the caller's buffer.
    if (link != &first) {
      EXPECT_TRUE(buffer.Holds(link, sizeof *link)) << "link outside the buffer";
    }
    texts.push_back(std::string(link->IpAddress.String) + (masks ? "/" + std::string(link->IpMask.String) : ""));
  }
  return texts;
}

TEST_F(AdaptersInfoTest, SizeThenFillGivesTheChainInsideTheBuffer) {
  net.adapters = {Wireless(), Serial()};
  auto calls = QueryTwice(GetAdaptersInfo);
  EXPECT_EQ(calls.sizeResult, static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  // Two records and three spare links: two more addresses, one more gateway.
  EXPECT_EQ(calls.sizeReported, 2 * sizeof(IP_ADAPTER_INFO) + 3 * sizeof(IP_ADDR_STRING));
  ASSERT_EQ(calls.fillResult, static_cast<DWORD>(NO_ERROR));

  simtest::CallerBuffer& buffer = *calls.buffer;
  auto* first = buffer.As<IP_ADAPTER_INFO>();
  // Fatal on purpose: second is read through this pointer below, so it must be known to hold a
  // whole record first.
  ASSERT_TRUE(buffer.Holds(first->Next, sizeof(IP_ADAPTER_INFO)));
  const IP_ADAPTER_INFO* second = first->Next;
  EXPECT_EQ(second->Next, nullptr);

  EXPECT_STREQ(first->AdapterName, "wlan0");
  EXPECT_STREQ(first->Description, "Oribel 802.11b Card");
  EXPECT_EQ(first->AddressLength, 6u);
  EXPECT_EQ(std::vector<BYTE>(first->Address, first->Address + 6), Wireless().hardwareAddress);
  EXPECT_EQ(first->Index, 3u);
  EXPECT_EQ(first->Type, static_cast<UINT>(IF_TYPE_IEEE80211));
  EXPECT_EQ(first->DhcpEnabled, 1u);
  // Points back into the same record, not to a copy, so the addresses are compared and not the
  // texts.
  EXPECT_EQ(first->CurrentIpAddress, &first->IpAddressList);
  EXPECT_EQ(Chain(first->IpAddressList, buffer, true),
            (std::vector<std::string>{"198.18.0.5/255.255.254.0", "198.18.7.9/255.255.255.0", "198.19.0.1/255.255.0.0"}));
  EXPECT_EQ(Chain(first->GatewayList, buffer, false), (std::vector<std::string>{"198.18.0.1", "198.18.0.2"}));
  EXPECT_STREQ(first->DhcpServer.IpAddress.String, "198.18.0.1");
  EXPECT_TRUE(first->HaveWins);
  EXPECT_STREQ(first->PrimaryWinsServer.IpAddress.String, "198.18.0.3");
  EXPECT_STREQ(first->SecondaryWinsServer.IpAddress.String, "198.18.0.4");
  EXPECT_EQ(first->LeaseObtained, 1700000000);
  EXPECT_EQ(first->LeaseExpires, 1700003600);

  // No addresses, no gateways, no WINS: the embedded records stay zero.
  EXPECT_STREQ(second->AdapterName, "ppp0");
  EXPECT_STREQ(second->Description, "");
  EXPECT_EQ(second->AddressLength, 0u);
  EXPECT_EQ(second->CurrentIpAddress, nullptr);
  EXPECT_EQ(second->IpAddressList.Next, nullptr);
  EXPECT_STREQ(second->IpAddressList.IpAddress.String, "");
  EXPECT_STREQ(second->GatewayList.IpAddress.String, "");
  EXPECT_FALSE(second->HaveWins);
  EXPECT_EQ(second->DhcpEnabled, 0u);

  EXPECT_EQ(net.Calls(), (std::vector<std::string>{"GetAdaptersInfo size", "GetAdaptersInfo fill"}));
}

TEST_F(AdaptersInfoTest, TooSmallBufferAndMissingSize) {
  net.adapters = {Serial()};
  const ULONG needed = sizeof(IP_ADAPTER_INFO);
  simtest::CallerBuffer buffer(needed);
  struct Row {
    ULONG given;
    DWORD result;
    ULONG after;
  };
  // The size goes in and comes out: one that is too small is replaced by the need, one that
  // suffices stays as given, so needed + 100 comes back unchanged.
  const Row rows[] = {
      {needed - 1, ERROR_BUFFER_OVERFLOW, needed},
      {0, ERROR_BUFFER_OVERFLOW, needed},
      {needed, NO_ERROR, needed},
      {needed + 100, NO_ERROR, needed + 100},
  };
  for (const Row& row : rows) {
    // A copy for each row, because the call may write the needed size over it.
    ULONG size = row.given;
    EXPECT_EQ(GetAdaptersInfo(buffer.As<IP_ADAPTER_INFO>(), &size), row.result) << row.given;
    EXPECT_EQ(size, row.after) << row.given;
  }
  EXPECT_EQ(GetAdaptersInfo(nullptr, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(AdaptersInfoTest, NoAdaptersIsNoData) {
  ULONG size = 0;
  EXPECT_EQ(GetAdaptersInfo(nullptr, &size), static_cast<DWORD>(ERROR_NO_DATA));
  EXPECT_EQ(size, 0u);
  simtest::CallerBuffer buffer(sizeof(IP_ADAPTER_INFO));
  // A buffer with room for a record changes nothing: an empty adapter list is ERROR_NO_DATA, not
  // success with no records.
  size = buffer.size();
  EXPECT_EQ(GetAdaptersInfo(buffer.As<IP_ADAPTER_INFO>(), &size), static_cast<DWORD>(ERROR_NO_DATA));
}

TEST_F(AdaptersInfoTest, FieldsAsLongAsTheirFieldAreNotTerminated) {
  Adapter a = Serial();
  // Fills the name field to its last byte and leaves no room for a closing zero, while the
  // description below stays one byte short of its field.
  a.name = std::string(MAX_ADAPTER_NAME_LENGTH + 4, 'n');
  a.description = std::string(MAX_ADAPTER_DESCRIPTION_LENGTH + 3, 'd');
  // Twelve bytes for an eight-byte field; the length set next is independent of both numbers.
  a.hardwareAddress = std::vector<BYTE>(12, 0xAB);
  a.addressLength = 200;
  a.addresses = {{"255.255.255.255", "255.255.255.255"}};
  net.adapters = {a};
  auto calls = QueryTwice(GetAdaptersInfo);
  ASSERT_EQ(calls.fillResult, static_cast<DWORD>(NO_ERROR));
  auto* r = calls.buffer->As<IP_ADAPTER_INFO>();
  // Read by the size of the field, since a C string read would run on into the next field without
  // a closing zero.
  EXPECT_EQ(std::string(r->AdapterName, sizeof r->AdapterName), a.name);
  EXPECT_EQ(std::string(r->Description), a.description);  // one shorter than its field: terminated
  EXPECT_EQ(r->AddressLength, 200u);                       // as the platform said, not as it fits
  EXPECT_EQ(r->Address[7], 0xAB);
  // Index lies directly behind Address, so a ninth address byte would turn its low byte from
  // Serial's 7 into 0xAB.
  EXPECT_EQ(reinterpret_cast<const BYTE*>(&r->Index)[0], 7);  // the ninth byte went nowhere
  EXPECT_STREQ(r->IpAddressList.IpAddress.String, "255.255.255.255");
}

TEST_F(AdaptersInfoTest, ForcedResults) {
  net.adapters = {Serial()};
  const ULONG needed = sizeof(IP_ADAPTER_INFO);
  struct Row {
    const char* what;
    dev::sim::ForcedResults forced;
    DWORD sizeResult;
    ULONG sizeReported;
    DWORD fillResult;
  };
  // QueryTwice fills with whatever size the first call left. When the size query fails, that is 0,
  // so the unforced fill finds no room and answers ERROR_BUFFER_OVERFLOW. When the size is
  // under-reported, the buffer is 8 bytes short and the fill fails by its own check, with nothing
  // forced on it.
  const Row rows[] = {
      // forced: size query, fill, size written back
      {"size query fails", {ERROR_INVALID_PARAMETER, {}, {}}, ERROR_INVALID_PARAMETER, 0, ERROR_BUFFER_OVERFLOW},
      {"size query answers 0", {NO_ERROR, {}, {}}, NO_ERROR, needed, NO_ERROR},
      {"fill fails", {{}, ERROR_GEN_FAILURE, {}}, ERROR_BUFFER_OVERFLOW, needed, ERROR_GEN_FAILURE},
      {"fill says too small", {{}, ERROR_BUFFER_OVERFLOW, {}}, ERROR_BUFFER_OVERFLOW, needed, ERROR_BUFFER_OVERFLOW},
      {"size under-reported", {{}, {}, needed - 8}, ERROR_BUFFER_OVERFLOW, needed - 8, ERROR_BUFFER_OVERFLOW},
  };
  for (const Row& row : rows) {
    // Replaces all three forced values at once, so nothing from the previous row stays in force.
    net.forcedAdaptersInfo = row.forced;
    auto calls = QueryTwice(GetAdaptersInfo);
    EXPECT_EQ(calls.sizeResult, row.sizeResult) << row.what;
    EXPECT_EQ(calls.sizeReported, row.sizeReported) << row.what;
    EXPECT_EQ(calls.fillResult, row.fillResult) << row.what;
  }
}

TEST_F(AdaptersInfoTest, ForcedFillFailureWritesNothing) {
  net.adapters = {Serial()};
  net.forcedAdaptersInfo.fill = ERROR_NOT_SUPPORTED;
  simtest::CallerBuffer buffer(sizeof(IP_ADAPTER_INFO));
  ULONG size = buffer.size();
  EXPECT_EQ(GetAdaptersInfo(buffer.As<IP_ADAPTER_INFO>(), &size), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  // 0xEE is the garbage CallerBuffer starts with; a fill that had begun would have put the first
  // bytes of a record here.
  EXPECT_EQ(buffer.As<unsigned char>()[0], 0xEE);
}

}  // namespace
