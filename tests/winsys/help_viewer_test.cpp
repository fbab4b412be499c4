// The shell's help viewer as a start of the help program opens it: above
// every window, the running modal ones too, with all the keys and taps
// until it closes, and the screen as it was afterwards.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "device/winsys/canvas.h"
#include "device/winsys/help_file.h"
#include "device/winsys/help_viewer.h"
#include "device/winsys/winsys.h"
#include "tests/case_name.h"
#include "tests/temp_folder.h"
#include "tests/winsys/recorder.h"
#include "tests/winsys/test_dialogs.h"
#include "tests/winsys/test_resources.h"

namespace winsys_test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
namespace keys = dev::sim::keys;

// As the program starts its help viewer.
void StartHelp(const char16_t* file = u"Test.htc") {
  // CreateProcess takes its command line as a writable buffer, so the constant text is first
  // copied into a string that lives until the call returns.
  std::u16string commandLine = file;
  CreateProcess(u"PegHelp.exe", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr);
}

// Serves the modal and the modeless dialogs of these tests. Each WM_COMMAND is logged before it is
// acted on, so a key or tap that slips past the viewer leaves a "dlg" line even when it closes
// nothing.
BOOL CALLBACK FramedProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    SHINITDLGINFO shidi{SHIDIM_FLAGS, dlg, 0x2D};  // Done button, full screen, empty menu bar
    SHSetNavBarText(dlg, u"Pelmora Statistics");
    // Two entries with the first one chosen: a Down key that reached the list would move it to
    // wlan0 and send a selection change, which would show in the log.
    SendDlgItemMessage(dlg, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"eth0"));
    SendDlgItemMessage(dlg, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"wlan0"));
    SendDlgItemMessage(dlg, kList, CB_SETCURSEL, 0, 0);
    return SHInitDialog(&shidi);
  }
  if (message == WM_COMMAND) {
    Record("dlg", message, wParam);
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dlg, LOWORD(wParam));
  }
  return FALSE;
}

class HelpViewerTest : public WinsysTest {
 protected:
  void SetUp() override {
    WinsysTest::SetUp();
    std::string html = "<title>Test Help</title><h1>Test Help</h1>";
    // The scroll positions expected below depend on this count: the heading and its underline take
    // 2 lines, each paragraph a blank line and its text, so 2 + 60 * 2 = 122 lines.
    for (int i = 1; i <= 60; ++i) html += "<p>Paragraph " + std::to_string(i) + ".</p>";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a viewer reads it.
    std::ofstream(folder_ / "Test.htc") << html;
    dev::winsys::SetHelpFolders({folder_.string()});
    main_ = CreateMainWindow();
    AttachMenuBar(main_, kResources, 400);
    ShowWindow(main_, SW_SHOW);
  }
  // The folder list is held outside the fixture, so it has to be emptied here, or a later test
  // would still search this test's folder.
  void TearDown() override { dev::winsys::SetHelpFolders({}); }
  std::string Row(int row) const { return dev::winsys::ComposeFrame().RowText(row); }
  bool ViewerOpen() const { return dev::winsys::HelpViewer() != nullptr; }

  const test::TempFolder folder_{"viewer"};
  HWND main_ = nullptr;
};

// Rows of the viewer: the title bar, 21 rows of text (the layout puts a
// blank line between paragraphs), the keys, the empty menu bar.
TEST_F(HelpViewerTest, ComesAboveARunningModalDialogAndGivesItBackAsItWas) {
  std::string before, help, scrolled, after;
  // The script is filled before the dialog opens, because DialogBoxIndirectParam runs its own loop
  // and returns only once the dialog has ended; the steps play inside that call.
  session.Then([&] { before = session.ScreenText(); })
      .Then([] { StartHelp(); })
      .Redraw()
      .Snapshot("help")
      .Press(keys::Down)  // scrolls the help, not the dialog's list
      .Press(keys::Tab)
      .Press(keys::F10)  // no menu: the bar is empty
      .Tap(10, 10)       // where the dialog's controls lie
      .Snapshot("scrolled")
      .Press(keys::Escape)  // closes the help alone
      .Then([&] {
        after = session.ScreenText();
        EXPECT_FALSE(ViewerOpen());
      })
      .Press(keys::Escape);
  // IDCANCEL comes from the script's last Escape. Had the viewer's Escape reached the dialog too,
  // it would have ended one step early.
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kFourKinds, main_, FramedProc, 0), IDCANCEL);
  help = session.Shot("help");
  scrolled = session.Shot("scrolled");
  // The title takes 10 columns and the blanks 67, so "ok" stands at columns 77 and 78 of the 80.
  EXPECT_EQ(help.substr(0, help.find('\n')), " Test Help" + std::string(67, ' ') + "ok") << help;
  EXPECT_NE(help.find("\n Test Help"), std::string::npos) << help;
  // Nine signs for the nine characters of "Test Help"; the blanks after them rule out a longer
  // underline.
  EXPECT_NE(help.find("\n =========    "), std::string::npos) << help;
  EXPECT_NE(help.find("Esc, q, Enter: back"), std::string::npos) << help;
  EXPECT_NE(help.find("1-21/"), std::string::npos) << help;
  // The search starts before the final newline and so finds the one that ends the row above; what
  // remains is the last row, which must be empty.
  EXPECT_EQ(help.substr(help.rfind('\n', help.size() - 2)), "\n\n") << "an empty menu bar";
  // One line down from 1-21: only the Down key scrolled, while Tab, F10 and the tap left the text
  // where it was.
  EXPECT_NE(scrolled.find("2-22/"), std::string::npos) << scrolled;
  EXPECT_EQ(after, before);
  // The dialog heard of nothing but its own Esc.
  EXPECT_THAT(LogOf("dlg WM_COMMAND 2 "), ElementsAre("dlg WM_COMMAND 2 0"));
  // 100 is the list's id and 1 the code of its selection change.
  EXPECT_TRUE(LogOf("dlg WM_COMMAND 100 1").empty()) << "its list kept its choice";
  EXPECT_TRUE(LogOf("main WM_COMMAND").empty()) << "no menu command";
}

struct CloseCase {
  const char* what;
  std::function<void(dev::sim::Session&)> close;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.what; }

// The fixture already derives from the test base class, so only the parameter interface is added
// to it.
class HelpViewerCloses : public HelpViewerTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(HelpViewerCloses, AndTheScreenIsAsItWas) {
  // A modeless dialog returns at once, so the screen and the focus can be noted before the viewer
  // opens, and RunLoop below plays the script.
  HWND dlg = CreateDialogIndirectParam(nullptr, &kFourKinds, main_, FramedProc, 0);
  HWND focus = GetFocus();
  std::string before = dev::winsys::ComposeFrame().Snapshot();
  session.Then([] { StartHelp(); }).Then([&] { EXPECT_TRUE(ViewerOpen()); });
  // The case appends its own step here, between the opening and the checks; the order of these
  // calls is the order of the script.
  GetParam().close(session);
  session.Then([&] {
    EXPECT_FALSE(ViewerOpen());
    EXPECT_EQ(session.ScreenText(), before);
    EXPECT_EQ(GetFocus(), focus);
  });
  session.Stop();
  RunLoop(dlg);
  EXPECT_TRUE(session.Finished());
  // The blank after the 1 matters: without it the prefix would also match the list's notices,
  // which start with 100.
  EXPECT_TRUE(LogOf("dlg WM_COMMAND 1 ").empty()) << "the ok and the keys were the viewer's";
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpViewerCloses,
                         ::testing::Values(CloseCase{"esc", [](auto& s) { s.Press(keys::Escape); }},
                                           CloseCase{"q", [](auto& s) { s.Press(keys::Char(U'q')); }},
                                           CloseCase{"Q", [](auto& s) { s.Press(keys::Char(U'Q')); }},
                                           CloseCase{"enter", [](auto& s) { s.Press(keys::Enter); }},
                                           CloseCase{"tap on ok", [](auto& s) { s.Tap("ok"); }}),
                         test::CaseName());

TEST_F(HelpViewerTest, ScrollsByKeysWheelAndBarAndShowsAnewFromTheTop) {
  struct Step {
    const char* what;
    std::function<void(dev::sim::Session&)> act;
    const char* position;
  };
  // The steps build on each other, with 21 lines in view. End shows the last 21, from 122 - 20 =
  // 102; a page up gives 102 - 21 = 81; the wheel takes 43 back to 40; the tap below the thumb
  // pages on to 61.
  const Step steps[] = {
      {"end", [](auto& s) { s.Press(keys::End); }, "102-122/122"},
      {"page up", [](auto& s) { s.Press(keys::PageUp); }, "81-101/122"},
      {"home", [](auto& s) { s.Press(keys::Home); }, "1-21/122"},
      {"up at the top", [](auto& s) { s.Press(keys::Up); }, "1-21/122"},
      {"page down", [](auto& s) { s.Press(keys::PageDown); }, "22-42/122"},
      {"space", [](auto& s) { s.Press(keys::Space); }, "43-63/122"},
      {"wheel up", [](auto& s) { s.Wheel(20, 10, -3); }, "40-60/122"},
      {"tap on the bar below its thumb", [](auto& s) { s.Tap(79, 20); }, "61-81/122"},
      {"tap on the text", [](auto& s) { s.Tap(20, 10); }, "61-81/122"},
      {"a second start: anew from the top", [](auto& s) { s.Then([] { StartHelp(); }); }, "1-21/122"},
  };
  session.Then([] { StartHelp(); });
  // The checks run later, inside RunLoop, and refer to the elements of steps, so that array has to
  // live until the loop has returned.
  for (const Step& step : steps) {
    step.act(session);
    session.Then([&] {
      // Row 22 holds the keys and the position, below the title bar and the 21 text rows. The
      // added blank makes sure the total ends there.
      EXPECT_NE(Row(22).find(std::string(step.position) + " "), std::string::npos) << step.what << "\n" << Row(22);
    });
  }
  session.Then([&] { EXPECT_EQ(Row(1).substr(0, 11), " Test Help ") << Row(1); }).Press(keys::Escape).Stop();
  RunLoop();
  EXPECT_TRUE(session.Finished());
}

TEST_F(HelpViewerTest, OpeningClosesAnOpenListAndAMissingFileIsSaidInTheViewer) {
  HWND dlg = CreateDialogIndirectParam(nullptr, &kFourKinds, main_, FramedProc, 0);
  session.Press(keys::F4)
      .Then([&] {
        EXPECT_TRUE(SendDlgItemMessage(dlg, kList, CB_GETDROPPEDSTATE, 0, 0));
        // Checked on both sides of the call within one step: the list must be closed by the time
        // the start returns, not by some later message.
        StartHelp(u"Missing.htc");
        EXPECT_FALSE(SendDlgItemMessage(dlg, kList, CB_GETDROPPEDSTATE, 0, 0));
      })
      .Redraw()
      .Snapshot("missing")
      .Press(keys::Escape)
      .Stop();
  RunLoop(dlg);
  const std::string missing = session.Shot("missing");
  // With no page to take a title from, the bar reads "Help": 5 columns and 72 blanks put "ok" at
  // column 77 again.
  EXPECT_EQ(missing.substr(0, missing.find('\n')), " Help" + std::string(72, ' ') + "ok");
  EXPECT_NE(missing.find("\n The help file Missing.htc was not found.\n"), std::string::npos) << missing;
  EXPECT_NE(missing.find("\n   - " + folder_.string() + "\n"), std::string::npos) << missing;
}

}  // namespace
}  // namespace winsys_test
