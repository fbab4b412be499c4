// Whole runs of the program on the simulated device, read as a person
// using it: the panel, an adapter's details, a lease renewal, the
// statistics report, the About box, help and Close, compared with golden
// screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "device/core/heap_hooks.h"
#include "device/core/random_hooks.h"
#include "device/core/tick_hooks.h"
#include "device/sim/net/network.h"
#include "device/sim/screen/session.h"
#include "device/winsys/device_shell.h"
#include "device/winsys/help_file.h"
#include "device/winsys/window.h"
#include "platform/sockets.h"
#include "report/report.h"
#include "res/resource.h"
#include "tests/case_name.h"
#include "tests/program/known_device.h"
#include "tests/program/text_support.h"
#include "tests/sim/golden.h"

namespace {

using dev::sim::ExpectGolden;
using dev::sim::MessageBoxNote;
using dev::sim::Session;
using test::TheNetwork;
namespace keys = dev::sim::keys;
namespace heap = dev::core::heap;

// Row r of a screen snapshot.
std::string Row(const std::string& screen, int r) {
  size_t start = 0;
  for (int i = 0; i < r && start != std::string::npos; ++i) {
    start = screen.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return "";
  return screen.substr(start, screen.find('\n', start) - start);
}

class WholeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    test::SetKnownDevice();
    heap::ClearFailures();
    g_hwndPanel = nullptr;
    dev::core::random::ScriptValues({2979});  // the caption "Try Oribel Telnet..."
    blocks_ = heap::LiveBlocks();
  }
  void TearDown() override {
    heap::ClearFailures();
    dev::core::random::ScriptValues({});
    EXPECT_EQ(heap::LiveBlocks(), blocks_) << "every block the run allocated was released";
  }
  // Closes the program through the menu, as a user does.
  Session& CloseByMenu() { return session_.Press(keys::F10).Tap("Close"); }

  Session session_;
  long blocks_ = 0;
};

TEST_F(WholeRun, PanelDetailsRenewStatisticsAboutAndClose) {
  TheNetwork().onRenew = [](dev::sim::Network& net, ULONG index) {
    if (index == 2) {
      net.adapters[0].leaseObtained = 1100000000;
      net.adapters[0].leaseExpires = 1100003600;
    }
  };
  session_.Snapshot("panel")
      .Press(keys::Down)
      .Press(keys::Down)
      .Snapshot("third-adapter")
      .Press(keys::Up)
      .Press(keys::Up)
      .Tap("Renew")
      .Snapshot("renewed")
      .Tap("Stats...")
      .Snapshot("statistics")
      .Press(keys::PageDown)
      .Snapshot("statistics-scrolled")
      .Tap("ok")
      .Snapshot("back-to-panel")
      .Press(keys::F10)
      .Snapshot("menu")
      .Tap("About Pelmora")
      .Snapshot("about")
      .Press(keys::Escape)
      .Snapshot("after-about");
  CloseByMenu();

  EXPECT_EQ(session_.RunProgram(), 1);
  EXPECT_TRUE(session_.Finished());
  for (const char* name : {"panel", "third-adapter", "renewed", "statistics", "statistics-scrolled",
                           "menu", "about"}) {
    ExpectGolden(session_.Shot(name), "program", name);
  }
  EXPECT_EQ(session_.Shot("back-to-panel"), session_.Shot("renewed"));
  EXPECT_EQ(Row(session_.Shot("after-about"), 0), Row(session_.Shot("panel"), 0));
  EXPECT_TRUE(session_.MessageBoxes().empty());
  EXPECT_EQ(TheNetwork().OpenSocketSessions(), 0);
}

// The details of each adapter as the list's choice moves over them.
TEST_F(WholeRun, EachAdapterShowsItsOwnDetails) {
  struct Expected {
    const char* entry;
    const char* hardware;
    const char* ip;
    const char* gateway;
    const char* lease;
  };
  const Expected adapters[] = {
      {"Oribel Fast Ethernet", "00-1A-2B-3C-4D-5E", "198.18.4.7", "198.18.4.1",
       "Sun Sep 09 01:46:40 2001 (GMT)"},
      {"Oribel Wireless", "0A", "198.18.8.9", "198.18.8.1", "DHCP Disabled"},
      {"PPP Adapter.", "", "198.19.0.10", "", "DHCP Disabled"},
  };
  for (int i = 0; i < 3; ++i) {
    if (i > 0) session_.Press(keys::Down);
    session_.Snapshot("adapter" + std::to_string(i));
  }
  CloseByMenu();
  EXPECT_EQ(session_.RunProgram(), 1);
  for (int i = 0; i < 3; ++i) {
    const std::string shot = session_.Shot("adapter" + std::to_string(i));
    const Expected& e = adapters[i];
    EXPECT_NE(Row(shot, 1).find(e.entry), std::string::npos) << shot;
    const std::string hardwareRow = Row(shot, 3);
    EXPECT_EQ(hardwareRow.size() > 38 ? hardwareRow.substr(38) : "", e.hardware) << shot;
    EXPECT_NE(Row(shot, 5).find(e.ip), std::string::npos) << shot;
    if (*e.gateway) {
      EXPECT_NE(Row(shot, 8).find(e.gateway), std::string::npos) << shot;
    }
    EXPECT_NE(Row(shot, 15).find(e.lease), std::string::npos) << shot;
  }
}

TEST_F(WholeRun, PanelOkCommandEndsTheProgramLikeClose) {
  // No key sends it on this device (the panel hides its Done button); a
  // command that does ends the run.
  session_.Then([] { PostMessage(g_hwndPanel, WM_COMMAND, IDOK, 0); }).Redraw();
  EXPECT_EQ(session_.RunProgram(), 1);
  EXPECT_TRUE(session_.Finished());
}

// Enter confirms and never ends: on the list it opens it, in the open list
// it takes the highlighted adapter, on a button it presses it, on a field
// it does nothing; on the report and the About box it is their "ok".
TEST_F(WholeRun, EnterConfirmsWhereverItIsPressedAndNeverEndsTheProgram) {
  session_.Snapshot("panel")
      .Press(keys::Enter)
      .Snapshot("list-open")
      .Press(keys::Down)
      .Press(keys::Enter)
      .Snapshot("second-adapter")
      .Press(keys::Up)
      .Snapshot("first-again")
      .Press(keys::ShiftTab)  // round to the adapter address field
      .Press(keys::Enter)
      .Snapshot("field-enter")
      .Press(keys::ShiftTab)  // "Stats..."
      .Press(keys::Enter)
      .Snapshot("statistics")
      .Press(keys::Enter)
      .Snapshot("after-statistics")
      .Press(keys::F10)
      .Press(keys::Enter)  // About Pelmora
      .Snapshot("about")
      .Press(keys::Enter)
      .Snapshot("after-about");
  CloseByMenu();
  EXPECT_EQ(session_.RunProgram(), 1);
  EXPECT_TRUE(session_.Finished());
  const std::string panel = session_.Shot("panel");
  EXPECT_NE(Row(session_.Shot("list-open"), 3).find("Oribel Wireless"), std::string::npos)
      << session_.Shot("list-open");
  EXPECT_NE(Row(session_.Shot("second-adapter"), 1).find("Oribel Wireless"), std::string::npos)
      << session_.Shot("second-adapter");
  EXPECT_NE(Row(session_.Shot("second-adapter"), 5).find("198.18.8.9"), std::string::npos)
      << session_.Shot("second-adapter");
  EXPECT_EQ(session_.Shot("first-again"), panel);
  EXPECT_EQ(session_.Shot("field-enter"), panel);
  ExpectGolden(session_.Shot("statistics"), "program", "statistics");
  EXPECT_EQ(Row(session_.Shot("after-statistics"), 0), Row(panel, 0));
  EXPECT_NE(session_.Shot("after-statistics").find("Stats..."), std::string::npos);
  ExpectGolden(session_.Shot("about"), "program", "about");
  EXPECT_EQ(Row(session_.Shot("after-about"), 0), Row(panel, 0));
  EXPECT_EQ(session_.Shot("after-about").find("version 1.0.0"), std::string::npos);
}

// F1 starts the help viewer, which the device answers: Pelmora's help
// above the panel (and above the report), every key its own until Esc, q,
// Enter or "ok" closes it, and then the screen as it was.
TEST_F(WholeRun, HelpShowsThePelmoraHelpFileAndGivesTheScreenBack) {
  dev::winsys::SetHelpFolders({PELMORA_HELP_FOLDER});
  session_.Snapshot("panel")
      .Press(keys::F1)
      .Snapshot("help")
      .Then([] { TheNetwork().ClearCalls(); })
      .Press(keys::Down)
      .Press(keys::Tab)
      .Press(keys::F10)
      .Tap(60, 19)  // where "Renew" lies under it
      .Press(keys::F1)  // again while it is open: the file anew from the top
      .Snapshot("help-again")
      .Press(keys::PageDown)
      .Snapshot("help-paged")
      .Then([] { EXPECT_TRUE(TheNetwork().Calls().empty()) << "nothing under the help heard a key or a tap"; })
      .Press(keys::Escape)
      .Snapshot("after-esc")
      .Press(keys::F1)
      .Press(keys::Char(U'q'))
      .Snapshot("after-q")
      .Press(keys::F1)
      .Tap("ok")
      .Snapshot("after-ok")
      .Tap("Stats...")
      .Snapshot("statistics")
      .Press(keys::F1)
      .Snapshot("help-over-statistics")
      .Press(keys::Enter)
      .Snapshot("statistics-again")
      .Press(keys::Escape);
  CloseByMenu();
  EXPECT_EQ(session_.RunProgram(), 1);
  EXPECT_TRUE(session_.Finished());
  ExpectGolden(session_.Shot("help"), "program", "help");
  EXPECT_EQ(session_.Shot("help-again"), session_.Shot("help"));
  EXPECT_NE(session_.Shot("help-paged").find("22-42/"), std::string::npos) << session_.Shot("help-paged");
  for (const char* closed : {"after-esc", "after-q", "after-ok"})
    EXPECT_EQ(session_.Shot(closed), session_.Shot("panel")) << closed;
  EXPECT_EQ(Row(session_.Shot("help-over-statistics"), 0), Row(session_.Shot("help"), 0));
  EXPECT_EQ(session_.Shot("statistics-again"), session_.Shot("statistics"));
  // Every request started the viewer.
  const dev::sim::ProcessStart help{u"PegHelp.exe", u"Pelmora.htc"};
  EXPECT_EQ(TheNetwork().ProcessStarts(), (std::vector<dev::sim::ProcessStart>(5, help)));
  EXPECT_TRUE(session_.MessageBoxes().empty());
}

TEST_F(WholeRun, AMissingHelpFileIsSaidInTheViewer) {
  dev::winsys::SetHelpFolders({"/nonexistent/pelmora-help"});
  session_.Press(keys::F1).Snapshot("help").Press(keys::Escape);
  CloseByMenu();
  EXPECT_EQ(session_.RunProgram(), 1);
  const std::string help = session_.Shot("help");
  EXPECT_EQ(Row(help, 0).substr(0, 6), " Help ");
  EXPECT_EQ(Row(help, 1), " The help file Pelmora.htc was not found.");
  EXPECT_EQ(Row(help, 5), "   - /nonexistent/pelmora-help");
}

// Each statistics run is built afresh from the data of its moment.
TEST_F(WholeRun, TwoStatisticsRunsReadTheDeviceAgain) {
  session_.Tap("Stats...")
      .Snapshot("first")
      .Press(keys::Escape)
      .Then([] { TheNetwork().networkParams.hostName = "renamed"; })
      .Tap("Stats...")
      .Snapshot("second")
      .Press(keys::Escape);
  CloseByMenu();
  EXPECT_EQ(session_.RunProgram(), 1);
  EXPECT_NE(session_.Shot("first").find("Host Name:"), std::string::npos);
  EXPECT_EQ(session_.Shot("first").find("renamed"), std::string::npos);
  EXPECT_NE(session_.Shot("second").find("renamed"), std::string::npos);
  EXPECT_EQ(TheNetwork().OpenSocketSessions(), 0);
}

// The report as the dialog's field holds it, with its CR LF line ends
// turned back into line feeds.
std::string ReportFieldText() {
  HWND field = GetFocus();
  const int length = GetWindowTextLength(field);
  std::vector<WCHAR> text(static_cast<size_t>(length) + 1);
  GetWindowText(field, text.data(), length + 1);
  std::string out;
  for (int i = 0; i < length; ++i) {
    if (text[i] == u'\r' && i + 1 < length && text[i + 1] == u'\n') continue;
    out += static_cast<char>(text[i]);
  }
  return out;
}

TEST_F(WholeRun, StatisticsReportOfAKnownDeviceLineByLine) {
  std::string report;
  session_.Tap("Stats...").Then([&] { report = ReportFieldText(); }).Press(keys::Escape);
  CloseByMenu();
  EXPECT_EQ(session_.RunProgram(), 1);
  const std::string expected = std::string(
                                   "Try Oribel Telnet...\n"
                                   "www.oribel.example\n"
                                   "\n"
                                   "Current IP\n"
                                   "  handheld\n"
                                   "  198.18.0.5\n"
                                   "\n"
                                   "Host Info\n") +
                               test::kHostInfoSection + test::kIpSection + test::kIcmpSection + test::kTcpSection +
                               test::kUdpSection;
  EXPECT_EQ(report, expected);
  // The statistics run, after the panel's refreshes.
  const std::vector<std::string>& calls = TheNetwork().Calls();
  const auto start = std::find(calls.begin(), calls.end(), "WSAStartup 0x0101");
  EXPECT_EQ(
      std::vector<std::string>(start, calls.end()),
      (std::vector<std::string>{"WSAStartup 0x0101", "gethostname", "gethostbyname handheld",
                                "inet_ntoa 198.18.0.5", "GetNetworkParams size",
                                "GetNetworkParams fill", "GetIpStatistics", "GetIcmpStatistics",
                                "GetTcpStatistics", "GetUdpStatistics", "WSACleanup"}));
}

TEST_F(WholeRun, ReportWithFailedQueriesKeepsItsOtherSections) {
  TheNetwork().forcedNetworkParams.sizeQuery = ERROR_NOT_SUPPORTED;
  TheNetwork().tcpStatistics.result = ERROR_GEN_FAILURE;
  std::string report;
  session_.Tap("Stats...").Then([&] { report = ReportFieldText(); }).Press(keys::Escape);
  CloseByMenu();
  EXPECT_EQ(session_.RunProgram(), 1);
  const std::string tail =
      std::string("Host Info\nGetNetworkParams sizing failed with error 50\n") + test::kIpSection +
      test::kIcmpSection + test::kTcpError + test::kUdpSection;
  ASSERT_GE(report.size(), tail.size());
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
}

// The generator is seeded once, from the tick count, as the main window is
// made: the caption is the first draw of that seed.
TEST_F(WholeRun, CaptionIsTheFirstDrawOfTheTickCountSeed) {
  dev::core::random::ScriptValues({});
  for (std::uint32_t tick : {12345u, 4000000000u}) {
    dev::core::tick::Set(tick);
    std::uint32_t state = tick * 214013u + 2531011u;
    const int r = static_cast<int>((state >> 16) & 0x7FFF);
    const std::string caption = test::Narrow(AdvertCaptions[r * 11 / 32768]);
    std::string report;
    Session run;
    run.Tap("Stats...").Then([&] { report = ReportFieldText(); }).Press(keys::Escape);
    run.Press(keys::F10).Tap("Close");
    EXPECT_EQ(run.RunProgram(), 1);
    EXPECT_EQ(report.substr(0, report.find('\n')), caption) << "tick " << tick;
  }
  dev::core::tick::UseClock();
}

// "R", opening the list and the list losing the focus each show the
// adapter as the platform reports it now.
TEST_F(WholeRun, RefreshShowsWhatThePlatformReportsNow) {
  struct Case {
    const char* name;
    std::function<void(Session&)> refresh;
  };
  const Case cases[] = {
      {"R button", [](Session& s) { s.Tap("[ R"); }},
      {"list opened", [](Session& s) { s.Press(keys::AltDown).Press(keys::Escape); }},
      {"list loses the focus", [](Session& s) { s.Press(keys::Tab); }},
  };
  for (const Case& c : cases) {
    test::SetKnownDevice();
    Session run;
    run.Snapshot("before").Then([] {
      TheNetwork().adapters[0].addresses = {{"198.18.6.6", "255.255.255.128"}};
    });
    c.refresh(run);
    run.Snapshot("after").Press(keys::F10).Tap("Close");
    EXPECT_EQ(run.RunProgram(), 1) << c.name;
    EXPECT_NE(Row(run.Shot("before"), 5).find("198.18.4.7"), std::string::npos) << c.name;
    EXPECT_NE(Row(run.Shot("after"), 5).find("198.18.6.6"), std::string::npos) << c.name;
    EXPECT_NE(Row(run.Shot("after"), 7).find("255.255.255.128"), std::string::npos) << c.name;
  }
}

// With no adapters the list stays empty, the fields stay empty, and the
// buttons ask the platform nothing.
TEST_F(WholeRun, WithoutAdaptersTheButtonsDoNothing) {
  TheNetwork().adapters.clear();
  session_.Press(keys::Enter)
      .Snapshot("empty")
      .Then([] { TheNetwork().ClearCalls(); })
      .Tap("[ R")
      .Tap("Renew")
      .Tap("Release")
      .Snapshot("after-buttons");
  CloseByMenu();
  EXPECT_EQ(session_.RunProgram(), 1);
  EXPECT_EQ(session_.MessageBoxes().size(), 1u);
  EXPECT_TRUE(TheNetwork().Calls().empty());
  EXPECT_EQ(session_.Shot("after-buttons"), session_.Shot("empty"));
  EXPECT_EQ(Row(session_.Shot("empty"), 3), " Adapter address");
}

TEST_F(WholeRun, AboutClosesTheSameByDoneOrCancel) {
  const std::function<void(Session&)> closes[] = {[](Session& s) { s.Tap("ok"); },
                                                  [](Session& s) { s.Press(keys::Escape); }};
  for (const auto& close : closes) {
    Session run;
    bool openAfterOtherCommands = false;
    run.Snapshot("panel").Press(keys::F10).Tap("About Pelmora").Snapshot("about").Then([&] {
      HWND about = dev::winsys::ActiveWindow();
      const BOOL results = AboutDialogProc(about, WM_COMMAND, IDC_ABOUT_TEXT, 0) |
                           AboutDialogProc(about, WM_COMMAND, 5, 0) |
                           AboutDialogProc(about, WM_PAINT, 0, 0);
      openAfterOtherCommands = results == FALSE && dev::winsys::ActiveWindow() == about;
    });
    close(run);
    run.Snapshot("closed").Press(keys::F10).Tap("Close");
    EXPECT_EQ(run.RunProgram(), 1);
    EXPECT_EQ(Row(run.Shot("about"), 0).substr(0, 14), " About Pelmora");
    EXPECT_EQ(run.Shot("closed"), run.Shot("panel"));
    EXPECT_TRUE(openAfterOtherCommands) << "other commands and messages give 0";
  }
}

// What the shell was asked for each dialog: 0x0D for the panel (Done
// button, full screen, input panel down), 0x2D for the About and statistics
// dialogs (and an empty menu bar).
TEST_F(WholeRun, EachDialogIsFramedAsTheDeviceExpects) {
  const auto flagsOf = [](HWND dialog) {
    const dev::winsys::Window* record = dev::winsys::FindWindowRecord(dialog);
    return record != nullptr ? record->shellFlags : 0xFFFFFFFFu;
  };
  DWORD panel = 0;
  DWORD statistics = 0;
  DWORD about = 0;
  session_.Then([&] { panel = flagsOf(g_hwndPanel); })
      .Tap("Stats...")
      .Then([&] { statistics = flagsOf(dev::winsys::ActiveWindow()); })
      .Press(keys::Escape)
      .Press(keys::F10)
      .Tap("About Pelmora")
      .Then([&] { about = flagsOf(dev::winsys::ActiveWindow()); })
      .Press(keys::Escape);
  CloseByMenu();
  EXPECT_EQ(session_.RunProgram(), 1);
  EXPECT_EQ(panel, 0x0Du);
  EXPECT_EQ(statistics, 0x2Du);
  EXPECT_EQ(about, 0x2Du);
}

// The About text: nine lines joined by CR LF, no line end after the last,
// and room for its terminator in the box's 512 units.
TEST_F(WholeRun, AboutTextHasItsNineLines) {
  std::u16string text;
  session_.Press(keys::F10)
      .Tap("About Pelmora")
      .Then([&] {
        WCHAR field[1024] = {};
        GetDlgItemText(dev::winsys::ActiveWindow(), IDC_ABOUT_TEXT, field, 1024);
        text = field;
      })
      .Press(keys::Escape);
  CloseByMenu();
  EXPECT_EQ(session_.RunProgram(), 1);
  EXPECT_LT(text.size(), 512u);
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    const size_t end = text.find(u"\r\n", start);
    lines.push_back(test::Narrow(text.substr(start, end - start)));
    if (end == std::u16string::npos) break;
    start = end + 2;
  }
  ASSERT_EQ(lines.size(), 9u) << test::Narrow(text);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a lone line end in: " << line;
  }
  EXPECT_EQ(lines[0], "Pelmora version 1.0.0");
  EXPECT_EQ(lines[1].back(), ',') << "the rights notice ends in a comma";
  EXPECT_NE(lines[3].find(". 555-01"), std::string::npos) << "address, full stop, blank, phone";
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5].back(), ',');
  EXPECT_EQ(lines[6].back(), '?');
  EXPECT_EQ(lines[7], "");
  EXPECT_FALSE(lines[8].empty());
}

// The heading has room for the longest host name the sockets library
// gives, so the address line below it is never lost.
TEST_F(WholeRun, LongHostNameKeepsTheAddressLine) {
  for (size_t length : {1, 200, 254}) {
    test::SetKnownDevice();
    TheNetwork().socketHostName = std::string(length, 'n');
    TheNetwork().hostAddresses = std::vector<std::string>{"198.18.0.5"};
    std::string report;
    Session run;
    run.Tap("Stats...").Then([&] { report = ReportFieldText(); }).Press(keys::Escape);
    run.Press(keys::F10).Tap("Close");
    EXPECT_EQ(run.RunProgram(), 1);
    const std::string heading =
        "Current IP\n  " + std::string(length, 'n') + "\n  198.18.0.5\n\nHost Info\n";
    EXPECT_NE(report.find(heading), std::string::npos) << "host name of " << length;
  }
}

// Every failure message: its text, caption, style and owner, shown once,
// and the program going on as before.
struct FailureCase {
  const char* name;
  std::function<void()> arrange;  // before the run
  std::function<void()> trigger;  // just before the user's action
  const char* action;             // the button tapped, or "" for start-up
  const char* text;
  bool ownedByPanel;
  const char* expectedCall;     // a call the run must have made after the box, or ""
  const char* absentCall = "";  // a call the run must not have made, or ""
};

// The case's name stands for it in the test's listing (the struct's bytes
// would hold addresses, different in every build).
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailureMessages : public WholeRun, public ::testing::WithParamInterface<FailureCase> {};

ULONG AdapterBufferSize() {
  ULONG size = 0;
  GetAdaptersInfo(nullptr, &size);
  TheNetwork().ClearCalls();
  return size;
}

TEST_P(FailureMessages, ShownOnceThenTheProgramGoesOn) {
  const FailureCase& c = GetParam();
  if (c.arrange) c.arrange();
  if (*c.action) {
    session_.Then([&] {
      if (c.trigger) c.trigger();
    });
    session_.Tap(c.action);
  }
  session_.Snapshot("box").Press(keys::Enter).Then([] { heap::ClearFailures(); });
  CloseByMenu();
  EXPECT_EQ(session_.RunProgram(), 1);
  EXPECT_TRUE(session_.Finished());
  ASSERT_EQ(session_.MessageBoxes().size(), 1u);
  const MessageBoxNote& box = session_.MessageBoxes()[0];
  EXPECT_EQ(test::Narrow(box.text), c.text);
  EXPECT_EQ(test::Narrow(box.caption), "Pelmora");
  EXPECT_EQ(box.style, 16u);
  EXPECT_EQ(box.owner, c.ownedByPanel ? g_hwndPanel : g_hwndMain);
  EXPECT_NE(box.owner, nullptr);
  if (*c.expectedCall) {
    const auto& calls = TheNetwork().Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), c.expectedCall), calls.end()) << c.expectedCall;
  }
  if (*c.absentCall) {
    const auto& calls = TheNetwork().Calls();
    EXPECT_EQ(std::find(calls.begin(), calls.end(), c.absentCall), calls.end()) << c.absentCall;
  }
  EXPECT_EQ(TheNetwork().OpenSocketSessions(), 0);
}

const FailureCase kFailures[] = {
    {"NoAdapters", [] { TheNetwork().adapters.clear(); }, nullptr, "",
     "No adapter information exists for the local computer 232\n", true, ""},
    {"AdaptersSizing", [] { TheNetwork().forcedAdaptersInfo.sizeQuery = ERROR_INVALID_PARAMETER; },
     nullptr, "", "GetAdaptersInfo sizing failed with error 87\n", true, ""},
    {"AdaptersMemory",
     [] {
       const ULONG size = AdapterBufferSize();
       heap::FailWhen([size](size_t bytes) { return bytes == size; });
     },
     nullptr, "", "Memory allocation error\n", true, ""},
    {"AdaptersFill", [] { TheNetwork().forcedAdaptersInfo.fill = ERROR_BUFFER_OVERFLOW; }, nullptr,
     "", "GetAdaptersInfo failed with error 111\n", true, ""},
    {"AdapterNameTable",
     [] { heap::FailWhen([](size_t bytes) { return bytes == 3 * sizeof(char*); }); }, nullptr, "",
     "Memory allocation error\n", true, ""},
    {"AdapterNameCopy",
     [] { heap::FailWhen([](size_t bytes) { return bytes == sizeof("wlan0"); }); }, nullptr, "",
     "Memory allocation error\n", true, ""},
    {"InterfacesSizing", [] { TheNetwork().forcedInterfaceInfo.sizeQuery = ERROR_NOT_SUPPORTED; },
     nullptr, "Renew", "GetInterfaceInfo sizing failed with error 50\n", true,
     "GetAdaptersInfo fill"},
    {"InterfacesMemory", nullptr,
     [] {
       ULONG size = 0;
       GetInterfaceInfo(nullptr, &size);
       heap::FailWhen([size](size_t bytes) { return bytes == size; });
     },
     "Release", "Memory allocation error\n", true, "GetAdaptersInfo fill"},
    {"InterfacesFill", [] { TheNetwork().forcedInterfaceInfo.fill = 0xFFFFFFFF; }, nullptr, "Renew",
     "GetInterfaceInfo failed with error -1\n", true, "GetAdaptersInfo fill"},
    {"SocketsStartup", [] { TheNetwork().startupResult = WSASYSNOTREADY; }, nullptr, "Stats...",
     "Could not load Windows Sockets DLL.", false, "", "gethostname"},
    {"HostName", [] { TheNetwork().hostNameResult = SOCKET_ERROR; }, nullptr, "Stats...",
     "Could not get IP address!", false, "WSACleanup"},
    {"HostLookup", [] { TheNetwork().hostAddresses.reset(); }, nullptr, "Stats...",
     "Could not get IP address!", false, "WSACleanup"},
    {"HostWithoutAddress", [] { TheNetwork().hostAddresses = std::vector<std::string>{}; }, nullptr,
     "Stats...", "Could not get IP address!", false, "WSACleanup"},
    {"ReportMemory", nullptr, [] { heap::FailWhen([](size_t bytes) { return bytes == 60000; }); },
     "Stats...", "Memory allocation error\n", false, "WSACleanup", "GetNetworkParams size"},
    {"DisplayCopyMemory", nullptr,
     [] { heap::FailWhen([](size_t bytes) { return bytes > 3000 && bytes != 60000; }); },
     "Stats...", "Memory allocation error\n", false, "WSACleanup"},
};

INSTANTIATE_TEST_SUITE_P(EveryFailure, FailureMessages, ::testing::ValuesIn(kFailures), test::CaseName());

// A Renew the client refused: the device's notice says why on the menu
// bar's row, over no field, while the fields show what the platform
// reports after the call, as after every Renew; no message box. The next
// key only takes the notice away: Enter on the focused Renew presses it
// only once the notice has gone.
TEST_F(WholeRun, ARefusedRenewIsToldInTheDevicesNoticeUntilTheNextKey) {
  TheNetwork().renewResult = ERROR_ACCESS_DENIED;
  TheNetwork().renewNotice = u"dhcpcd lets only root renew; run Pelmora with sudo";
  // The refusal changed nothing; the next look at the adapter sees a lease
  // its client renewed by itself meanwhile.
  TheNetwork().onRenew = [](dev::sim::Network& net, ULONG) { net.adapters[0].leaseObtained = 1100000000; };
  session_.Tap("Renew")
      .Then([] { TheNetwork().ClearCalls(); })
      .Snapshot("renew-refused")
      .Press(keys::Enter)
      .Snapshot("notice-taken-away")
      .Then([] { EXPECT_TRUE(TheNetwork().Calls().empty()) << "the key that took the notice away reached nothing"; })
      .Press(keys::Enter)
      .Snapshot("renewed-again")
      .Press(keys::Escape);  // takes the notice away
  CloseByMenu();
  EXPECT_EQ(session_.RunProgram(), 1);
  const std::string refused = session_.Shot("renew-refused");
  ExpectGolden(refused, "program", "renew-refused");
  EXPECT_EQ(Row(refused, 23), " File   dhcpcd lets only root renew; run Pelmora with sudo");
  const std::string away = session_.Shot("notice-taken-away");
  for (int r = 0; r < 23; ++r) EXPECT_EQ(Row(away, r), Row(refused, r)) << "the key did nothing else, row " << r;
  EXPECT_EQ(Row(away, 23), " File");
  EXPECT_EQ(session_.Shot("renewed-again"), refused);
  EXPECT_EQ(std::count(TheNetwork().Calls().begin(), TheNetwork().Calls().end(), "IpRenewAddress 2"), 1);
  EXPECT_TRUE(session_.MessageBoxes().empty());
}

TEST_F(WholeRun, FailureBoxesAsTheScreenShowsThem) {
  TheNetwork().forcedInterfaceInfo.sizeQuery = ERROR_NOT_SUPPORTED;
  session_.Tap("Renew").Snapshot("renew-failure").Press(keys::Enter);
  CloseByMenu();
  EXPECT_EQ(session_.RunProgram(), 1);
  ExpectGolden(session_.Shot("renew-failure"), "program", "renew-failure");
}

}  // namespace
