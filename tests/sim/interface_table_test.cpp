// The interface table, GetAdapterIndex and the lease calls.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/sim/net/network.h"
#include "sim_buffer.h"

namespace {

using dev::sim::Adapter;
using dev::sim::InterfaceEntry;

// Checks what the simulated network answers to GetInterfaceInfo, GetAdapterIndex and the two lease
// calls. The fixture resets the shared network and gives it two named adapters, from which the
// table and the index look-up are derived until a test sets net.interfaces or
// net.adapterIndexByName. Table queries mostly go through QueryTwice, which takes the size from
// the first call and fills with the second. The lease calls run callbacks that change the
// adapters, and the call log shows what was asked and in which order.
Adapter Named(const char* name, DWORD index) {
  Adapter a;
  a.name = name;
  a.index = index;
  return a;
}

class InterfaceTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the adapters are set, since Reset empties the list.
    net.Reset();
    // The byte E9 is a single Latin-1 character: it becomes the one unit U+00E9 in the table and
    // the two bytes C3 A9 in the call log.
    net.adapters = {Named("eth0", 2), Named("wlan\xe9", 5)};
  }
  dev::sim::Network& net = dev::sim::TheNetwork();
};

// Trusts count, not the table's own NumAdapters, so a caller asserts the number first; a negative
// count gives an empty list.
std::vector<std::pair<ULONG, std::u16string>> Entries(const IP_INTERFACE_INFO* table, LONG count) {
  std::vector<std::pair<ULONG, std::u16string>> entries;
  for (LONG i = 0; i < count; ++i) entries.emplace_back(table->Adapter[i].Index, table->Adapter[i].Name);
  return entries;
}

TEST_F(InterfaceTableTest, BuiltFromTheAdaptersByDefault) {
  auto calls = simtest::QueryTwice(GetInterfaceInfo);
  EXPECT_EQ(calls.sizeResult, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(calls.sizeReported, offsetof(IP_INTERFACE_INFO, Adapter) + 2 * sizeof(IP_ADAPTER_INDEX_MAP));
  ASSERT_EQ(calls.fillResult, static_cast<DWORD>(NO_ERROR));
  auto* table = calls.buffer->As<IP_INTERFACE_INFO>();
  ASSERT_EQ(table->NumAdapters, 2);
  EXPECT_EQ(Entries(table, 2), (std::vector<std::pair<ULONG, std::u16string>>{{2, u"eth0"}, {5, u"wlan\u00e9"}}));
  EXPECT_EQ(net.Calls(), (std::vector<std::string>{"GetInterfaceInfo size", "GetInterfaceInfo fill"}));
}

TEST_F(InterfaceTableTest, TableAndCountAsATestSetsThem) {
  struct Row {
    const char* what;
    std::vector<InterfaceEntry> entries;
    std::optional<LONG> reported;
    LONG count;
    ULONG size;
  };
  // IP_INTERFACE_INFO already includes one map entry, so sizes are counted from the offset of the
  // array. An empty table still takes the whole structure, which is more than this header.
  const ULONG header = offsetof(IP_INTERFACE_INFO, Adapter);
  const Row rows[] = {
      {"empty table", {}, std::nullopt, 0, sizeof(IP_INTERFACE_INFO)},
      {"one entry", {{9, u"usb0"}}, std::nullopt, 1, header + sizeof(IP_ADAPTER_INDEX_MAP)},
      {"negative count", {{9, u"usb0"}}, -1, -1, header + sizeof(IP_ADAPTER_INDEX_MAP)},
      {"long name cut", {{4, std::u16string(300, u'x')}}, std::nullopt, 1, header + sizeof(IP_ADAPTER_INDEX_MAP)},
  };
  for (const Row& row : rows) {
    // Once set, even an empty list replaces the table built from the adapters: the first row
    // yields 0 entries although the fixture's two adapters are still there.
    net.interfaces = row.entries;
    // Changes only the number written into the table; with -1 the one entry is still filled in and
    // sized for.
    net.reportedInterfaceCount = row.reported;
    auto calls = simtest::QueryTwice(GetInterfaceInfo);
    EXPECT_EQ(calls.sizeReported, row.size) << row.what;
    ASSERT_EQ(calls.fillResult, static_cast<DWORD>(NO_ERROR)) << row.what;
    auto* table = calls.buffer->As<IP_INTERFACE_INFO>();
    EXPECT_EQ(table->NumAdapters, row.count) << row.what;
    // Runs over the entries given, not over NumAdapters, so the entry behind the count of -1 is
    // checked too.
    for (size_t i = 0; i < row.entries.size(); ++i) {
      EXPECT_EQ(table->Adapter[i].Index, row.entries[i].index) << row.what;
      // The 300 characters are cut to one less than the field, which keeps the closing zero that
      // this read relies on.
      EXPECT_EQ(std::u16string(table->Adapter[i].Name), row.entries[i].name.substr(0, MAX_ADAPTER_NAME - 1))
          << row.what;
    }
  }
}

TEST_F(InterfaceTableTest, ForcedResults) {
  net.forcedInterfaceInfo.sizeQuery = ERROR_NOT_SUPPORTED;
  ULONG size = 0;
  EXPECT_EQ(GetInterfaceInfo(nullptr, &size), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  // A size query forced to succeed still reports the full size, as the checks below show.
  net.forcedInterfaceInfo = {NO_ERROR, ERROR_GEN_FAILURE, std::nullopt};
  auto calls = simtest::QueryTwice(GetInterfaceInfo);
  EXPECT_EQ(calls.sizeResult, static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(calls.sizeReported, offsetof(IP_INTERFACE_INFO, Adapter) + 2 * sizeof(IP_ADAPTER_INDEX_MAP));
  EXPECT_EQ(calls.fillResult, static_cast<DWORD>(ERROR_GEN_FAILURE));
  ULONG small = 8;
  simtest::CallerBuffer buffer(small);
  // Lifts the forced results, so the refusal below comes from the 8 bytes being too few.
  net.forcedInterfaceInfo = {};
  EXPECT_EQ(GetInterfaceInfo(buffer.As<IP_INTERFACE_INFO>(), &small), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small, calls.sizeReported);
}

TEST_F(InterfaceTableTest, AdapterIndexForKnownNamesOnly) {
  struct Row {
    std::u16string name;
    ULONG index;
  };
  const Row rows[] = {{u"eth0", 2}, {u"wlan\u00e9", 5}, {u"gone0", 0xFFFFFFFFu}, {u"", 0xFFFFFFFFu}};
  for (const Row& row : rows) {
    // Starts at the value the rows expect for unknown names, so a failed look-up must leave it
    // untouched.
    ULONG index = 0xFFFFFFFFu;
    std::u16string name = row.name;
    GetAdapterIndex(name.data(), &index);
    EXPECT_EQ(index, row.index);
  }
  // A map set by the test takes the place of the adapters: eth0 still exists as one, yet is no
  // longer found, and index keeps the 42 of the call before.
  net.adapterIndexByName = std::map<std::u16string, ULONG>{{u"alias", 42}};
  ULONG index = 0xFFFFFFFFu;
  std::u16string alias = u"alias", eth0 = u"eth0";
  EXPECT_EQ(GetAdapterIndex(alias.data(), &index), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(index, 42u);
  EXPECT_NE(GetAdapterIndex(eth0.data(), &index), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(index, 42u);
  EXPECT_EQ(net.Calls()[0], "GetAdapterIndex eth0");
  EXPECT_EQ(net.Calls()[1], "GetAdapterIndex wlan\xc3\xa9");
}

TEST_F(InterfaceTableTest, LeaseCallsRunTheirEffectAndReturnTheOutcome) {
  net.onRenew = [](dev::sim::Network& n, ULONG index) {
    for (Adapter& a : n.adapters)
      if (a.index == index) a.leaseObtained = 1800000000;
  };
  net.onRelease = [](dev::sim::Network& n, ULONG index) {
    for (Adapter& a : n.adapters)
      if (a.index == index) a.addresses.clear();
  };
  // The release reports failure, yet its callback must still run: the addresses are gone
  // afterwards.
  net.releaseResult = ERROR_ACCESS_DENIED;
  IP_ADAPTER_INDEX_MAP entry{};
  entry.Index = 5;
  EXPECT_EQ(IpRenewAddress(&entry), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(net.adapters[1].leaseObtained, 1800000000);
  EXPECT_EQ(net.adapters[0].leaseObtained, 0);
  net.adapters[1].addresses = {{"198.18.0.9", "255.255.254.0"}};
  EXPECT_EQ(IpReleaseAddress(&entry), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(net.adapters[1].addresses.empty());
  EXPECT_EQ(IpRenewAddress(nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(net.Calls(), (std::vector<std::string>{"IpRenewAddress 5", "IpReleaseAddress 5", "IpRenewAddress null"}));
}

}  // namespace
