// The statistics dialog shown directly: device line ends in its field, its
// title in the title bar while it is up, and the same end by OK or cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "device/core/heap_hooks.h"
#include "device/sim/screen/session.h"
#include "device/winsys/winsys.h"
#include "res/resource.h"
#include "tests/program/text_support.h"
#include "ui/ui.h"

namespace {

using dev::sim::Session;
namespace keys = dev::sim::keys;
namespace heap = dev::core::heap;

// Reads the control that has the focus, which is the report field only while the dialog is up, so
// the tests call this from inside a session step. The extra unit holds the terminator
// GetWindowText writes.
std::u16string FocusedText() {
  HWND field = GetFocus();
  std::vector<WCHAR> text(static_cast<size_t>(GetWindowTextLength(field)) + 1);
  GetWindowText(field, text.data(), static_cast<int>(text.size()));
  return text.data();
}

// The title bar as the screen would show it now, without trailing blanks.
std::string TitleRow() {
  std::string row = dev::winsys::ComposeFrame().RowText(0);
  // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
  // empty string.
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

class StatisticsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    g_hInstance = dev::winsys::ModuleHandle(ProgramResources);
    // The baseline is taken before a test opens a dialog; TearDown expects the same count, so a
    // block still held after closing fails the test.
    blocks_ = heap::LiveBlocks();
  }
  void TearDown() override { EXPECT_EQ(heap::LiveBlocks(), blocks_) << "display copy released"; }
  Session session_;
  long blocks_ = 0;
};

TEST_F(StatisticsDialog, LineFeedsBecomeCarriageReturnLineFeed) {
  struct Case {
    std::u16string report;
    std::u16string shown;
  };
  // Each line feed gains a carriage return whatever stands before it, so an existing \r\n comes
  // out as \r\r\n.
  const Case cases[] = {
      {u"", u""},
      {u"one line", u"one line"},
      {u"a\nb\n", u"a\r\nb\r\n"},
      {u"\n\n\n", u"\r\n\r\n\r\n"},
      {u"kept\r\nas is", u"kept\r\r\nas is"},
      {u"\u00E9\t\u00FF\n", u"\u00E9\t\u00FF\r\n"},
  };
  std::vector<std::u16string> seen;
  for (const Case& c : cases) {
    // The steps are queued first because ShowReportDialog returns only once the dialog has closed:
    // the text is read while it is open, then Escape ends it.
    session_.Then([&] { seen.push_back(FocusedText()); }).Press(keys::Escape);
    ShowReportDialog(nullptr, c.report.c_str(), u"Pelmora Statistics");
  }
  // Stops here if a step did not run, since the loop below pairs both lists by index.
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], cases[i].shown) << i;
}

// A long report with a line feed in every other unit still shows whole.
TEST_F(StatisticsDialog, FullReportOfShortLinesLosesNoLine) {
  std::u16string report;
  while (report.size() + 2 < 30000) report += u"x\n";
  std::u16string shown;
  session_.Then([&] { shown = FocusedText(); }).Press(keys::Escape);
  ShowReportDialog(nullptr, report.c_str(), u"Pelmora Statistics");
  // The loop stops at 29998 units, 14999 lines of two; each grows to three, giving 44997.
  EXPECT_EQ(shown.size(), report.size() * 3 / 2);
  EXPECT_EQ(shown.substr(shown.size() - 3), u"x\r\n");
}

TEST_F(StatisticsDialog, TitleWhileOpenAndPelmoraAfterOkOrCancel) {
  struct Case {
    const char* name;
    std::function<void(Session&)> close;
  };
  const Case cases[] = {
      {"Done button", [](Session& s) { s.Tap("ok"); }},
      {"cancel", [](Session& s) { s.Press(keys::Escape); }},
      {"OK command",
       [](Session& s) {
         s.Then([] { SendMessage(GetParent(GetFocus()), WM_COMMAND, IDOK, 0); }).Press(keys::Home);
       }},
  };
  // Static because g_reportTitle still holds this address after the dialog closes, and the last
  // check compares pointers, not text.
  static const WCHAR title[] = u"Pelmora Statistics";
  for (const Case& c : cases) {
    std::string open;
    bool openAfterOtherCommands = false;
    session_.Then([&] {
      open = TitleRow();
      HWND dialog = GetParent(GetFocus());
      // The single | makes all three calls run, and one nonzero answer is enough to make the
      // result nonzero.
      const BOOL results =
          StatisticsDialogProc(dialog, WM_COMMAND, MAKELONG(IDC_REPORT_TEXT, EN_SETFOCUS), 0) |
          StatisticsDialogProc(dialog, WM_COMMAND, 5, 0) |
          StatisticsDialogProc(dialog, WM_PAINT, 0, 0);
      openAfterOtherCommands = results == FALSE && IsWindow(dialog) && FocusedText() == u"report";
    });
    c.close(session_);
    ShowReportDialog(nullptr, u"report", title);
    // 19 is the leading blank plus the 18 characters of the title.
    EXPECT_EQ(open.substr(0, 19), " Pelmora Statistics") << c.name;
    EXPECT_EQ(open.substr(open.size() - 2), "ok") << c.name;
    EXPECT_TRUE(openAfterOtherCommands)
        << c.name << ": other commands and messages give 0 and leave it open";
    EXPECT_EQ(TitleRow(), " Pelmora") << c.name;
    EXPECT_EQ(g_reportTitle, title) << c.name << ": the title pointer stays";
  }
}

}  // namespace
