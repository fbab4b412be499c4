// The adapter operations called directly on a panel made from template 213:
// display texts, names kept in their slots, detail fields, hardware
// addresses and the lease calls, each checked against what the simulated
// platform was asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapters/adapters.h"
#include "device/core/heap_hooks.h"
#include "device/sim/net/network.h"
#include "device/sim/screen/session.h"
#include "device/winsys/winsys.h"
#include "res/resource.h"
#include "tests/program/known_device.h"
#include "tests/program/text_support.h"
#include "ui/ui.h"

namespace {

using dev::sim::Adapter;
using test::Narrow;
using test::TheNetwork;
namespace heap = dev::core::heap;

// Returns FALSE for each message, which leaves it to the dialog manager. The panel is therefore
// created without running AdapterPanelProc, and the tests decide when the list is filled and when
// the platform is asked.
BOOL CALLBACK QuietPanelProc(HWND, UINT, WPARAM, LPARAM) {
  return FALSE;
}

// Holds one live panel per test. The simulated network, the heap hooks and the adapter name table
// are shared by the whole process, so SetUp resets the first two and TearDown releases the third.
// Otherwise one test's adapters or armed failures would reach the next.
class PanelDirect : public ::testing::Test {
 protected:
  void SetUp() override {
    TheNetwork().Reset();
    heap::ClearFailures();
    // The count is taken before the panel exists, and TearDown compares against it while panel_ is
    // still open. A block counted by the hooks and kept since this point fails the test.
    blocks_ = heap::LiveBlocks();
    HINSTANCE module = dev::winsys::ModuleHandle(ProgramResources);
    HRSRC found = FindResource(module, MAKEINTRESOURCE(IDD_PANEL), MAKEINTRESOURCE(RT_DIALOG));
    panel_ = CreateDialogIndirectParam(module, (LPCDLGTEMPLATE)LoadResource(module, found), nullptr,
                                       QuietPanelProc, 0);
    ASSERT_NE(panel_, nullptr);
  }
  void TearDown() override {
    // The names must go before the blocks are counted, because the table and its strings outlive
    // the panel calls that made them. The pointer and the slot count must both return to their
    // empty values.
    ReleaseAdapterNames();
    EXPECT_EQ(AdapterNameTable, nullptr);
    EXPECT_EQ(AdapterNameSlots, 0);
    EXPECT_EQ(heap::LiveBlocks(), blocks_) << "every block released";
  }
  // Gives the platform its adapters, then builds the list and the name slots from them. The call
  // log is cleared last, so a test sees just the calls made after filling. A test that fills
  // repeatedly releases the names and resets the combo box between rounds.
  void Fill(std::vector<Adapter> adapters) {
    TheNetwork().adapters = std::move(adapters);
    FillAdapterList(panel_);
    TheNetwork().ClearCalls();
  }
  int ListCount() { return (int)SendDlgItemMessage(panel_, IDC_ADAPTERS, CB_GETCOUNT, 0, 0); }
  // CB_GETLBTEXT takes no buffer size, so the buffer must have room for the longest entry and its
  // terminator. It starts zeroed, so an index the combo box rejects reads as an empty string.
  std::u16string ListEntry(int i) {
    WCHAR text[TEXT_UNITS * 2] = {};
    SendDlgItemMessage(panel_, IDC_ADAPTERS, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
    return text;
  }
  // GetDlgItemText cuts the text to TEXT_UNITS - 1 units and terminates it, so a longer field
  // would compare as its beginning.
  std::string Field(int id) {
    WCHAR text[TEXT_UNITS] = {};
    GetDlgItemText(panel_, id, text, TEXT_UNITS);
    return Narrow(text);
  }
  // Walks the control ids from the hardware address to the lease expiry, so these ids must stay
  // consecutive. The expected lists in the tests follow the same order, nine texts in all;
  // renumbering a control would shift them.
  std::vector<std::string> AllFields() {
    std::vector<std::string> fields;
    for (int id = IDC_ADAPTER_ADDRESS; id <= IDC_LEASE_EXPIRES; ++id) fields.push_back(Field(id));
    return fields;
  }

  dev::sim::Session session_;  // a fresh window system for each test
  HWND panel_ = nullptr;
  long blocks_ = 0;
};

Adapter Named(std::string name, std::string description = "") {
  Adapter a;
  a.name = std::move(name);
  a.description = std::move(description);
  return a;
}

TEST_F(PanelDirect, DisplayTextsAndNamesInChainOrder) {
  struct Case {
    std::string name;
    std::string description;
    std::u16string entry;
  };
  // A description wins over the name. Without one, a name starting with "ppp" in any letter case
  // shows as "PPP Adapter.", while "pp" is too short and "xppp" has it in the wrong place. Bytes
  // widen one to one, so 0xE9 becomes U+00E9. The name of 259 letters is cut to 254 units in the
  // list, yet its slot must keep all 259.
  const std::vector<Case> cases = {
      {"eth0", "Oribel Fast Ethernet", u"Oribel Fast Ethernet"},
      {"ppp0", "Dial-up link", u"Dial-up link"},
      {"ppp0", "", u"PPP Adapter."},
      {"PPP1", "", u"PPP Adapter."},
      {"pPp", "", u"PPP Adapter."},
      {"pp", "", u"pp"},
      {"p", "", u"p"},
      {"xppp", "", u"xppp"},
      {"n\xE9t", "", u"n\u00E9t"},
      {"eth1", "d\xFF", u"d\u00FF"},
      {std::string(259, 'n'), "", std::u16string(254, u'n')},
  };
  std::vector<Adapter> adapters;
  for (const Case& c : cases) adapters.push_back(Named(c.name, c.description));
  Fill(adapters);
  ASSERT_EQ(ListCount(), (int)cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(ListEntry((int)i), cases[i].entry) << i;
    ASSERT_NE(AdapterNameAt((int)i), nullptr);
    EXPECT_EQ(std::string(AdapterNameAt((int)i)), cases[i].name) << "slot keeps the bytes unchanged";
  }
  // The first index past the last name gives null and not a stale or neighbouring slot.
  EXPECT_EQ(AdapterNameAt((int)cases.size()), nullptr);
}

// Two adapters with one description: each entry reaches its own adapter.
TEST_F(PanelDirect, SameDescriptionsReachTheirOwnAdapters) {
  Adapter a = Named("eth0", "Oribel Fast Ethernet");
  a.addresses = {{"198.18.0.5", "255.255.255.0"}};
  Adapter b = Named("eth1", "Oribel Fast Ethernet");
  b.addresses = {{"198.18.1.5", "255.255.255.0"}};
  Fill({a, b});
  ShowAdapterDetails(panel_, 1);
  EXPECT_EQ(Field(IDC_IP_ADDRESS), "198.18.1.5");
  ShowAdapterDetails(panel_, 0);
  EXPECT_EQ(Field(IDC_IP_ADDRESS), "198.18.0.5");
}

// More adapters than the device's 25: the table grows with the platform's
// count, list positions and slots stay in step to the last adapter, and an
// index past it reaches nothing.
TEST_F(PanelDirect, EveryAdapterIsListedWhateverTheirNumber) {
  for (int total : {26, 300, 4096}) {
    std::vector<Adapter> adapters;
    for (int i = 0; i < total; ++i) {
      adapters.push_back(Named("veth" + std::to_string(i)));
      adapters.back().addresses = {{"198.18." + std::to_string(i / 256) + "." + std::to_string(i % 256), "255.255.255.255"}};
    }
    // Fill takes its vector by value, so this passes a copy and adapters.back() can still be read
    // below.
    Fill(adapters);
    EXPECT_EQ(ListCount(), total);
    EXPECT_EQ(AdapterNameSlots, total);
    EXPECT_EQ(Narrow(ListEntry(total - 1)), "veth" + std::to_string(total - 1));
    EXPECT_EQ(std::string(AdapterNameAt(total - 1)), "veth" + std::to_string(total - 1));
    ShowAdapterDetails(panel_, total - 1);
    EXPECT_EQ(Field(IDC_IP_ADDRESS), adapters.back().addresses[0].address) << total;
    TheNetwork().ClearCalls();
    // The last valid index is total - 1, so total is the first one out of range. Neither the
    // details nor the lease call may ask the platform anything for it.
    ShowAdapterDetails(panel_, total);
    RenewOrReleaseLease(panel_, total, FALSE);
    EXPECT_TRUE(TheNetwork().Calls().empty());
    // Both halves are emptied together, since list positions and name slots must match when the
    // next round fills them.
    ReleaseAdapterNames();
    SendDlgItemMessage(panel_, IDC_ADAPTERS, CB_RESETCONTENT, 0, 0);
  }
}

TEST_F(PanelDirect, DetailsOfTheKnownAdapters) {
  Fill(test::ThreeAdapters());
  ShowAdapterDetails(panel_, 0);
  // The lease times are 1,000,000,000 seconds after the start of 1970 and one day, 86,400 seconds,
  // later, both printed in GMT.
  EXPECT_EQ(AllFields(), (std::vector<std::string>{
                             "00-1A-2B-3C-4D-5E", "198.18.4.7", "255.255.255.0", "198.18.4.1",
                             "198.18.0.2", "198.18.0.3", "198.18.0.4",
                             "Sun Sep 09 01:46:40 2001 (GMT)", "Mon Sep 10 01:46:40 2001 (GMT)"}));
  EXPECT_EQ(TheNetwork().Calls(),
            (std::vector<std::string>{"GetAdaptersInfo size", "GetAdaptersInfo fill"}));
  // Changed after Fill on purpose: the details are read from the platform at each call, so the new
  // servers must show without refilling the list. The DHCP server is shown as the record gives it,
  // even where both lease lines read "DHCP Disabled".
  TheNetwork().adapters[1].dhcpServer = "198.18.8.2";
  TheNetwork().adapters[1].primaryWins = "198.18.8.3";
  ShowAdapterDetails(panel_, 1);
  EXPECT_EQ(AllFields(), (std::vector<std::string>{"0A", "198.18.8.9", "255.255.255.0",
                                                   "198.18.8.1", "198.18.8.2", "198.18.8.3", "",
                                                   "DHCP Disabled", "DHCP Disabled"}));
}

TEST_F(PanelDirect, HardwareAddressTexts) {
  struct Case {
    std::vector<BYTE> bytes;
    std::optional<UINT> length;
    std::string text;
  };
  // The reported length decides how many bytes are printed, each as two upper-case hex digits. Two
  // bytes with a length of 1 give "AB", and no bytes give an empty text.
  const Case cases[] = {
      {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, {}, "00-1A-2B-3C-4D-5E"},
      {{0x0A}, {}, "0A"},
      {{}, {}, ""},
      {{0xFF, 0x80, 1, 2, 3, 4, 5, 6}, {}, "FF-80-01-02-03-04-05-06"},
      {{0xAB, 0xCD}, 1, "AB"},
      // A length beyond the record's eight bytes reads only those eight.
      {{1, 2, 3, 4, 5, 6, 7, 8}, 200, "01-02-03-04-05-06-07-08"},
  };
  for (const Case& c : cases) {
    Adapter a = Named("eth0");
    a.hardwareAddress = c.bytes;
    a.addressLength = c.length;
    Fill({a});
    // Old text is planted so that the case with no bytes proves the field is cleared, not merely
    // left untouched.
    SetDlgItemText(panel_, IDC_ADAPTER_ADDRESS, u"old");
    ShowAdapterDetails(panel_, 0);
    EXPECT_EQ(Field(IDC_ADAPTER_ADDRESS), c.text);
    ReleaseAdapterNames();
    SendDlgItemMessage(panel_, IDC_ADAPTERS, CB_RESETCONTENT, 0, 0);
  }
}

// Nothing to show: the fields keep what they showed, and a missing name
// asks the platform nothing at all.
TEST_F(PanelDirect, DetailsLeaveTheFieldsWhenThereIsNothingToShow) {
  Fill(test::ThreeAdapters());
  ShowAdapterDetails(panel_, 0);
  const std::vector<std::string> before = AllFields();
  struct Case {
    const char* name;
    int index;
    std::function<void()> arrange;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> both = {"GetAdaptersInfo size", "GetAdaptersInfo fill"};
  // Each row stops the lookup at a later or different step, and the expected calls show where.
  // Index -1 and slot 3 of three adapters stop before the first call; a failed sizing or
  // allocation stops before the fill; a failed fill or a vanished name stops after both.
  const Case cases[] = {
      {"no selection", -1, nullptr, {}},
      {"empty slot", 3, nullptr, {}},
      {"adapter gone", 1, [] { TheNetwork().adapters.erase(TheNetwork().adapters.begin() + 1); },
       both},
      {"sizing fails",
       0,
       [] { TheNetwork().forcedAdaptersInfo.sizeQuery = ERROR_NOT_SUPPORTED; },
       {"GetAdaptersInfo size"}},
      {"fill fails", 0, [] { TheNetwork().forcedAdaptersInfo.fill = ERROR_BUFFER_OVERFLOW; }, both},
      {"no memory", 0, [] { heap::FailAllocation(1); }, {"GetAdaptersInfo size"}},
  };
  for (const Case& c : cases) {
    TheNetwork().adapters = test::ThreeAdapters();
    TheNetwork().forcedAdaptersInfo = {};
    TheNetwork().adapters[0].addresses = {{"198.18.9.9", "255.0.0.0"}};
    if (c.arrange) c.arrange();
    TheNetwork().ClearCalls();
    ShowAdapterDetails(panel_, c.index);
    // Disarms the allocation failure before the fields are read, so it can strike nothing but the
    // call under test.
    heap::ClearFailures();
    EXPECT_EQ(AllFields(), before) << c.name;
    EXPECT_EQ(TheNetwork().Calls(), c.calls) << c.name;
  }
}

TEST_F(PanelDirect, LeaseCallsReachTheChosenAdapterOnly) {
  Fill(test::ThreeAdapters());
  struct Case {
    const char* name;
    int index;
    BOOL release;
    std::function<void()> arrange;
    std::vector<std::string> calls;
  };
  // A lease call first reads the interface table, then turns the slot's name into an index, and
  // renews or releases just when that index is in the table. The log ending at GetAdapterIndex
  // therefore means that no lease was touched. For example, slot 2 holds ppp0, whose index 4 is
  // the one released.
  const Case cases[] = {
      {"renew",
       0,
       FALSE,
       nullptr,
       {"GetInterfaceInfo size", "GetInterfaceInfo fill", "GetAdapterIndex eth0",
        "IpRenewAddress 2"}},
      {"release",
       2,
       TRUE,
       nullptr,
       {"GetInterfaceInfo size", "GetInterfaceInfo fill", "GetAdapterIndex ppp0",
        "IpReleaseAddress 4"}},
      {"no selection", -1, FALSE, nullptr, {}},
      {"adapter gone",
       1,
       FALSE,
       [] { TheNetwork().adapterIndexByName = std::map<std::u16string, ULONG>{}; },
       {"GetInterfaceInfo size", "GetInterfaceInfo fill", "GetAdapterIndex wlan0"}},
      {"empty interface table",
       0,
       FALSE,
       [] { TheNetwork().interfaces = std::vector<dev::sim::InterfaceEntry>{}; },
       {"GetInterfaceInfo size", "GetInterfaceInfo fill", "GetAdapterIndex eth0"}},
      {"negative count",
       0,
       FALSE,
       [] { TheNetwork().reportedInterfaceCount = -3; },
       {"GetInterfaceInfo size", "GetInterfaceInfo fill", "GetAdapterIndex eth0"}},
      // A count beyond the buffer reads only the entries in it.
      {"count past the buffer",
       2,
       FALSE,
       [] {
         // One real entry is reported as 1000. The name ppp0 is mapped to index 0, the value that
         // zeroed memory behind the entry could hold, so a loop that followed the count might
         // match there and log a renewal.
         TheNetwork().interfaces = std::vector<dev::sim::InterfaceEntry>{{2, u"eth0"}};
         TheNetwork().reportedInterfaceCount = 1000;
         TheNetwork().adapterIndexByName = std::map<std::u16string, ULONG>{{u"ppp0", 0}};
       },
       {"GetInterfaceInfo size", "GetInterfaceInfo fill", "GetAdapterIndex ppp0"}},
  };
  for (const Case& c : cases) {
    // Clears the overrides of the previous row before the next one sets its own, so the rows do
    // not depend on their order.
    TheNetwork().interfaces.reset();
    TheNetwork().reportedInterfaceCount.reset();
    TheNetwork().adapterIndexByName.reset();
    if (c.arrange) c.arrange();
    TheNetwork().ClearCalls();
    RenewOrReleaseLease(panel_, c.index, c.release);
    EXPECT_EQ(TheNetwork().Calls(), c.calls) << c.name;
  }
}

// The panel procedure's results: 1 for the rows it handles, 0 for every
// other command and message, so the dialog manager does the rest. With an
// empty list the handled rows ask the platform nothing.
TEST_F(PanelDirect, PanelProcedureResultsPerRow) {
  struct Case {
    UINT message;
    WPARAM wParam;
    BOOL result;
  };
  // For WM_COMMAND the low word is the control id and the high word the notification code. The
  // combo box rows differ in the high word alone, and each must still count as handled.
  const Case cases[] = {
      {WM_COMMAND, IDC_ADAPTERS, TRUE},
      {WM_COMMAND, MAKELONG(IDC_ADAPTERS, CBN_DROPDOWN), TRUE},
      {WM_COMMAND, MAKELONG(IDC_ADAPTERS, CBN_KILLFOCUS), TRUE},
      {WM_COMMAND, IDC_REFRESH, TRUE},
      {WM_COMMAND, IDC_RENEW, TRUE},
      {WM_COMMAND, IDC_RELEASE, TRUE},
      {WM_COMMAND, IDCANCEL, FALSE},
      {WM_COMMAND, IDC_ADAPTER_ADDRESS, FALSE},
      {WM_COMMAND, 402, FALSE},
      {WM_PAINT, 0, FALSE},
      {WM_CLOSE, 0, FALSE},
  };
  for (const Case& c : cases) {
    // Called directly, as the panel itself was created with QuietPanelProc. Nothing has been
    // filled, so no adapter is selected when the renew and release rows run.
    EXPECT_EQ(AdapterPanelProc(panel_, c.message, c.wParam, 0), c.result)
        << "message " << c.message << ", command " << LOWORD(c.wParam);
  }
  EXPECT_TRUE(TheNetwork().Calls().empty());
}

TEST_F(PanelDirect, ReleasingNamesTwiceIsHarmless) {
  // Covers the release with no table yet; the later pair covers a filled table and then one
  // already released. TearDown adds one more release.
  ReleaseAdapterNames();
  Fill(test::ThreeAdapters());
  ReleaseAdapterNames();
  EXPECT_EQ(AdapterNameTable, nullptr);
  ReleaseAdapterNames();
  EXPECT_EQ(heap::LiveBlocks(), blocks_);
}

}  // namespace
