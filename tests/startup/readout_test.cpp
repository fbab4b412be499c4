// The program's panel and report read back without a screen, on the
// simulated device: the texts must be exactly those a user reads on the
// panel and in the statistics dialog of a whole run, and a failure message
// the program shows meanwhile reaches the screen backend.
#include "startup/readout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapters/adapters.h"
#include "app/app.h"
#include "device/core/heap_hooks.h"
#include "device/core/random_hooks.h"
#include "device/sim/net/network.h"
#include "device/sim/screen/session.h"
#include "device/winsys/device_shell.h"
#include "device/winsys/winsys.h"
#include "res/resource.h"
#include "tests/program/known_device.h"
#include "tests/program/text_support.h"

namespace {

using dev::sim::Session;
using startup::AdapterPanel;
using startup::ReadAdapterPanels;
using startup::ReadStatisticsReport;
using startup::WindowText;
using test::Narrow;
using test::TheNetwork;
namespace keys = dev::sim::keys;
namespace heap = dev::core::heap;

constexpr int kCaptionDraw = 2979;  // "Try Oribel Telnet..." in both runs

const char* const kLabels[] = {"Adapter address", "IP address",   "Subnet mask",
                               "Default gateway", "DHCP server",  "Primary WINS",
                               "Secondary WINS",  "Lease obtained", "Lease expires"};

HINSTANCE Program() { return dev::winsys::ModuleHandle(ProgramResources); }

// What a user saw with one adapter chosen in a whole run.
struct Seen {
  std::string entry;
  std::vector<std::string> fields;  // controls 1001 to 1009
  std::string screen;
};

class Readout : public ::testing::Test {
 protected:
  void SetUp() override {
    test::SetKnownDevice();
    heap::ClearFailures();
    g_hwndPanel = nullptr;
    dev::core::random::ScriptValues({kCaptionDraw});
    blocks_ = heap::LiveBlocks();
  }
  void TearDown() override {
    dev::core::random::ScriptValues({});
    EXPECT_EQ(heap::LiveBlocks(), blocks_) << "every block the readout allocated was released";
    EXPECT_EQ(TheNetwork().OpenSocketSessions(), 0);
  }

  // The program on the headless screen, the list's choice moved down over
  // every adapter, each panel kept; then Close.
  static std::vector<Seen> WholeRunPanels(int adapters) {
    std::vector<Seen> seen;
    {
      Session session;
      auto keep = [&session, &seen] {
        const int chosen = (int)SendDlgItemMessage(g_hwndPanel, IDC_ADAPTERS, CB_GETCURSEL, 0, 0);
        WCHAR entry[TEXT_UNITS * 2] = {};
        SendDlgItemMessage(g_hwndPanel, IDC_ADAPTERS, CB_GETLBTEXT, (WPARAM)chosen, (LPARAM)entry);
        Seen s{Narrow(entry), {}, session.ScreenText()};
        for (int id = IDC_ADAPTER_ADDRESS; id <= IDC_LEASE_EXPIRES; ++id)
          s.fields.push_back(Narrow(WindowText(GetDlgItem(g_hwndPanel, id))));
        seen.push_back(std::move(s));
      };
      for (int i = 0; i < adapters; ++i) {
        if (i > 0) session.Press(keys::Down);
        session.Then(keep);
      }
      session.Press(keys::F10).Tap("Close");
      EXPECT_EQ(session.RunProgram(), 1);
      EXPECT_TRUE(session.MessageBoxes().empty());
    }
    ReleaseAdapterNames();
    return seen;
  }

  // The text the statistics dialog of a whole run holds, CR LF as LF.
  static std::string WholeRunReport() {
    std::string report;
    {
      Session session;
      session.Tap("Stats...")
          .Then([&report] {
            std::u16string text = WindowText(GetDlgItem(dev::winsys::ActiveWindow(), IDC_REPORT_TEXT));
            std::erase(text, u'\r');
            report = Narrow(text);
          })
          .Tap("ok")
          .Press(keys::F10)
          .Tap("Close");
      EXPECT_EQ(session.RunProgram(), 1);
    }
    dev::core::random::ScriptValues({kCaptionDraw});
    return report;
  }

  long blocks_ = 0;
};

TEST_F(Readout, EveryAdapterReadsAsThePanelShowsIt) {
  const std::vector<Seen> seen = WholeRunPanels(3);
  std::vector<AdapterPanel> panels;
  {
    Session session;  // no step: the readout must never wait for input
    panels = ReadAdapterPanels(Program());
    EXPECT_TRUE(session.MessageBoxes().empty());
    EXPECT_EQ(session.PresentCount(), 0) << "nothing is drawn";
  }
  ASSERT_EQ(panels.size(), 3u);
  const char* const names[] = {"eth0", "wlan0", "ppp0"};
  for (size_t i = 0; i < panels.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(panels[i].name, names[i]);
    EXPECT_EQ(Narrow(panels[i].entry), seen[i].entry);
    ASSERT_EQ(panels[i].fields.size(), 9u);
    for (size_t f = 0; f < 9; ++f) {
      EXPECT_EQ(Narrow(panels[i].fields[f].label), kLabels[f]);
      EXPECT_EQ(Narrow(panels[i].fields[f].text), seen[i].fields[f]);
      // On the screen the label and, right of it on the same row, the value.
      const std::string& label = kLabels[f];
      const std::string value = Narrow(panels[i].fields[f].text);
      bool onOneRow = false;
      for (size_t at = 0; (at = seen[i].screen.find(label, at)) != std::string::npos; at += label.size()) {
        const size_t rowEnd = seen[i].screen.find('\n', at);
        if (seen[i].screen.substr(at, rowEnd - at).find(value, label.size()) != std::string::npos) onOneRow = true;
      }
      EXPECT_TRUE(onOneRow) << label << " " << value << " in\n" << seen[i].screen;
    }
  }
  EXPECT_EQ(AdapterNameTable, nullptr) << "the names are released";
}

TEST_F(Readout, PrintTextLabelsEveryFieldAndSeparatesAdapters) {
  std::vector<AdapterPanel> panels;
  {
    Session session;
    panels = ReadAdapterPanels(Program());
  }
  EXPECT_EQ(startup::PanelsText(panels),
            "Oribel Fast Ethernet\n"
            "  Adapter address: 00-1A-2B-3C-4D-5E\n"
            "  IP address:      198.18.4.7\n"
            "  Subnet mask:     255.255.255.0\n"
            "  Default gateway: 198.18.4.1\n"
            "  DHCP server:     198.18.0.2\n"
            "  Primary WINS:    198.18.0.3\n"
            "  Secondary WINS:  198.18.0.4\n"
            "  Lease obtained:  Sun Sep 09 01:46:40 2001 (GMT)\n"
            "  Lease expires:   Mon Sep 10 01:46:40 2001 (GMT)\n"
            "\n"
            "Oribel Wireless\n"
            "  Adapter address: 0A\n"
            "  IP address:      198.18.8.9\n"
            "  Subnet mask:     255.255.255.0\n"
            "  Default gateway: 198.18.8.1\n"
            "  DHCP server:\n"
            "  Primary WINS:\n"
            "  Secondary WINS:\n"
            "  Lease obtained:  DHCP Disabled\n"
            "  Lease expires:   DHCP Disabled\n"
            "\n"
            "PPP Adapter.\n"
            "  Adapter address:\n"
            "  IP address:      198.19.0.10\n"
            "  Subnet mask:     255.255.255.255\n"
            "  Default gateway:\n"
            "  DHCP server:\n"
            "  Primary WINS:\n"
            "  Secondary WINS:\n"
            "  Lease obtained:  DHCP Disabled\n"
            "  Lease expires:   DHCP Disabled\n");
}

TEST_F(Readout, ANamedAdapterIsTheOnlyOneChosen) {
  Session session;
  const std::vector<AdapterPanel> one = ReadAdapterPanels(Program(), "wlan0");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(Narrow(one[0].entry), "Oribel Wireless");
  EXPECT_EQ(Narrow(one[0].fields[1].text), "198.18.8.9");
  // The platform's name exactly: not a prefix, not another case.
  for (const char* other : {"nosuch", "wlan", "WLAN0", "wlan0 ", "Oribel Wireless"})
    EXPECT_TRUE(ReadAdapterPanels(Program(), other).empty()) << other;
}

// The program leaves the fields as they were for an adapter it cannot find
// again; the readout must not give that adapter another one's values. A
// name longer than the record's field is such an adapter: the name kept
// for it is cut, so no record matches it.
TEST_F(Readout, AnAdapterThatCannotBeFoundAgainHasEmptyFields) {
  dev::sim::Adapter unfindable;
  unfindable.name = std::string(300, 'x');
  unfindable.description = "Oribel Long";
  unfindable.index = 9;
  unfindable.addresses = {{"198.18.9.9", "255.255.255.0"}};
  TheNetwork().adapters = {test::ThreeAdapters()[0], unfindable};
  Session session;
  const std::vector<AdapterPanel> panels = ReadAdapterPanels(Program());
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(Narrow(panels[0].fields[1].text), "198.18.4.7");
  EXPECT_EQ(Narrow(panels[1].entry), "Oribel Long");
  for (const auto& f : panels[1].fields) EXPECT_TRUE(f.text.empty()) << Narrow(f.label);
}

TEST_F(Readout, AFailedAdapterListIsShownAndReadsAsNoAdapters) {
  TheNetwork().forcedAdaptersInfo.sizeQuery = ERROR_NOT_SUPPORTED;
  Session session;
  session.Press(keys::Enter);  // the user's answer to the failure message
  EXPECT_TRUE(ReadAdapterPanels(Program()).empty());
  ASSERT_EQ(session.MessageBoxes().size(), 1u);
  EXPECT_EQ(Narrow(session.MessageBoxes()[0].text), "GetAdaptersInfo sizing failed with error 50\n");
  EXPECT_TRUE(session.Finished());
}

TEST_F(Readout, TheReportIsTheTextItsDialogIsGiven) {
  const std::string shown = WholeRunReport();
  std::optional<std::u16string> report;
  {
    Session session;  // no step: the dialog is read and closed unaided
    TheNetwork().ClearCalls();
    report = ReadStatisticsReport(Program());
    EXPECT_TRUE(session.MessageBoxes().empty());
    EXPECT_EQ(FindWindow(nullptr, u"Pelmora Statistics"), nullptr) << "the dialog is closed";
    EXPECT_EQ(TheNetwork().Calls().back(), "WSACleanup");
  }
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(Narrow(*report), shown);
  EXPECT_EQ(startup::ReportText(*report),
            std::string("Try Oribel Telnet...\nwww.oribel.example\n\nCurrent IP\n  handheld\n  198.18.0.5\n\n"
                        "Host Info\n") +
                test::kHostInfoSection + test::kIpSection + test::kIcmpSection + test::kTcpSection +
                test::kUdpSection);
}

TEST_F(Readout, AReportThatCannotBeBuiltIsTheProgramsMessage) {
  TheNetwork().hostAddresses.reset();
  Session session;
  session.Press(keys::Enter);
  EXPECT_FALSE(ReadStatisticsReport(Program()).has_value());
  ASSERT_EQ(session.MessageBoxes().size(), 1u);
  EXPECT_EQ(Narrow(session.MessageBoxes()[0].text), "Could not get IP address!");
  EXPECT_TRUE(session.Finished());
}

// Names and texts from outside reach standard output as the screen draws
// them: a control character as its stand-in, never as itself.
TEST_F(Readout, ControlCharactersAreWrittenAsTheScreenDrawsThem) {
  dev::sim::Adapter hostile;
  hostile.name = "eth9";
  hostile.description = "Evil\x1b]0;owned\x07\x9b" "31mNIC";
  TheNetwork().adapters = {hostile};
  std::vector<AdapterPanel> panels;
  {
    Session session;
    panels = ReadAdapterPanels(Program());
  }
  ASSERT_EQ(panels.size(), 1u);
  const std::string text = startup::PanelsText(panels);
  EXPECT_EQ(text.substr(0, text.find('\n')), "Evil\u00B7]0;owned\u00B7\u00B731mNIC");
  EXPECT_EQ(startup::ReportText(u"a\tb\r\x1b\nc\x7f"), "a\tb\u00B7\u00B7\nc\u00B7");
}

}  // namespace
