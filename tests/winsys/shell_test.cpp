// The shell around the windows: input panel, title bar, Done button, menu
// bar and the help key.
#include "device/winsys/device_shell.h"
#include "device/winsys/winsys.h"
#include "platform/commctrl.h"
#include "tests/case_name.h"
#include "tests/winsys/recorder.h"
#include "tests/winsys/test_dialogs.h"
#include "tests/winsys/test_resources.h"

namespace winsys_test {
namespace {

using ::testing::ElementsAre;
namespace keys = dev::sim::keys;

// info receives what the shell filled in, for a caller that wants it; the other callers leave it
// out.
HWND MainWithMenuBar(SHMENUBARINFO* info = nullptr) {
  HWND main = CreateMainWindow();
  SHMENUBARINFO mbi = AttachMenuBar(main, kResources, 400);
  EXPECT_NE(mbi.hwndMB, nullptr);
  if (info) *info = mbi;
  ShowWindow(main, SW_SHOW);
  return main;
}

TEST_F(WinsysTest, TheInputPanelIsDownAndTheDesktopBelowTheTitleBar) {
  SIPINFO si{};
  si.cbSize = sizeof si;
  ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &si, 0));
  EXPECT_EQ(si.fdwFlags & SIPF_ON, 0u);
  EXPECT_EQ(si.rcVisibleDesktop.left, 0);
  // One row of the screen is 13 pixels high: the desktop starts below the title bar's row and ends
  // at 24 * 13 = 312.
  EXPECT_EQ(si.rcVisibleDesktop.top, 13);
  EXPECT_EQ(si.rcVisibleDesktop.right, 240);
  EXPECT_EQ(si.rcVisibleDesktop.bottom, 312);
  // The record size is how the call recognises the structure, so a different size is refused
  // although the pointer is good.
  si.cbSize = 36;
  EXPECT_FALSE(SHSipInfo(SPI_GETSIPINFO, 0, &si, 0));
  EXPECT_FALSE(SHSipInfo(SPI_GETSIPINFO, 0, nullptr, 0));
}

TEST_F(WinsysTest, CommonControlsAskOnlyForTheRightRecordSize) {
  InitCommonControls();
  // The record is two 32-bit fields, hence 8 bytes; 12 stands for a caller with another layout.
  INITCOMMONCONTROLSEX good{8, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
  INITCOMMONCONTROLSEX bad{12, ICC_BAR_CLASSES};
  EXPECT_TRUE(InitCommonControlsEx(&good));
  EXPECT_FALSE(InitCommonControlsEx(&bad));
  EXPECT_FALSE(InitCommonControlsEx(nullptr));
}

// commands holds the complete log lines expected, in order; an empty list means that the script
// must not trigger any command.
struct MenuCase {
  const char* what;
  std::function<void(dev::sim::Session&)> act;
  std::vector<std::string> commands;
};
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.what; }

class MenuBarCommands : public WinsysTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuBarCommands, ReachTheBarsParent) {
  HWND main = MainWithMenuBar();
  Log().clear();
  GetParam().act(session);
  session.Stop();
  RunLoop();
  // The whole list is compared, so a command sent twice fails just as a missing one does.
  EXPECT_EQ(LogOf("main WM_COMMAND"), GetParam().commands) << GetParam().what;
  // MainProc only records the command of "Close", so the window is still there after each case.
  EXPECT_TRUE(IsWindow(main));
}

// The File menu has two items, About (300) and Close (109), so Down and Up from the first both end
// on Close. A letter that fits one item runs it without Enter, in either case; one that fits none
// leaves the choice alone. In the cases with no command, the last Enter arrives after the menu has
// closed.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuBarCommands,
    ::testing::Values(
        MenuCase{
            "f10 enter", [](auto& s) { s.Press(keys::F10).Press(keys::Enter); }, {"main WM_COMMAND 300 0"}},
        MenuCase{"alt+f down enter",
                 [](auto& s) { s.Press(keys::AltF).Press(keys::Down).Press(keys::Enter); },
                 {"main WM_COMMAND 109 0"}},
        MenuCase{"up wraps to the last",
                 [](auto& s) { s.Press(keys::F10).Press(keys::Up).Press(keys::Enter); },
                 {"main WM_COMMAND 109 0"}},
        MenuCase{
            "esc closes", [](auto& s) { s.Press(keys::F10).Press(keys::Escape).Press(keys::Enter); }, {}},
        MenuCase{
            "f10 c", [](auto& s) { s.Press(keys::F10).Press(keys::Char(U'c')); }, {"main WM_COMMAND 109 0"}},
        MenuCase{
            "f10 A", [](auto& s) { s.Press(keys::F10).Press(keys::Char(U'A')); }, {"main WM_COMMAND 300 0"}},
        MenuCase{
            "f10 x enter",
            [](auto& s) { s.Press(keys::F10).Press(keys::Down).Press(keys::Char(U'x')).Press(keys::Enter); },
            {"main WM_COMMAND 109 0"}},
        MenuCase{
            "tap file, tap close", [](auto& s) { s.Tap("File").Tap("Close"); }, {"main WM_COMMAND 109 0"}},
        MenuCase{
            "tap file, tap elsewhere", [](auto& s) { s.Tap("File").Tap(60, 5).Press(keys::Enter); }, {}}),
    test::CaseName());

// The bar is on the last row, so the two items take the rows directly above it, in menu order from
// top to bottom.
TEST_F(WinsysTest, TheMenuOpensAboveTheBar) {
  MainWithMenuBar();
  session.Snapshot("closed").Press(keys::F10).Snapshot("open").Stop();
  RunLoop();
  std::string open = session.Shot("open");
  EXPECT_NE(session.Shot("closed").find("\n File\n"), std::string::npos);
  EXPECT_NE(open.find("\n About Pelmora\n Close\n File\n"), std::string::npos) << open;
}

// A second button whose menu is wider than the screen right of it.
constexpr char16_t kWideItem[] =
    u"Renew the lease of every adapter and show what each DHCP server answered now";
// These words, the menu and the strings refer to each other by number: 410 is also the id of the
// menu resource, and 40002 and 40003 are the ids in kTwoStrings. A change to one has to be made in
// the others.
const WORD kTwoButtonWords[] = {410, 2, NOMENU, 402, TBSTATE_ENABLED, TBSTYLE_DROPDOWN, 40002,
                                0,   0, NOMENU, 403, TBSTATE_ENABLED, TBSTYLE_DROPDOWN, 40003,
                                0,   1};
// The order matters to the tests below: Ping is the first choice, the wide item stands between two
// short ones, and two items start with R.
const MENUITEMTEMPLATE kToolItems[] = {{500, u"Ping"}, {501, kWideItem}, {502, u"Release"}};
const MENUPOPUPTEMPLATE kTwoPopups[] = {{u"File", 2, kFileItems}, {u"Tools", 3, kToolItems}};
// The counts here and in kTwoPopups are written by hand and have to follow the arrays they
// describe.
const MENUTEMPLATE kTwoMenus{2, kTwoPopups};
const STRINGTABLEENTRY kTwoStrings[] = {{40002, u"File"}, {40003, u"Tools"}};
const RESOURCEENTRY kTwoButtonEntries[] = {
    {MAKEINTRESOURCE(RT_RCDATA), MAKEINTRESOURCE(410), kTwoButtonWords, sizeof kTwoButtonWords},
    {MAKEINTRESOURCE(RT_MENU), MAKEINTRESOURCE(410), &kTwoMenus, sizeof kTwoMenus},
    {MAKEINTRESOURCE(RT_STRING), MAKEINTRESOURCE(1), kTwoStrings, sizeof kTwoStrings},
};
const RESOURCETABLE kTwoButtons{kTwoButtonEntries, 3};

HWND MainWithTwoButtons() {
  HWND main = CreateMainWindow();
  AttachMenuBar(main, kTwoButtons, 410);
  ShowWindow(main, SW_SHOW);
  return main;
}

TEST_F(WinsysTest, AMenuWiderThanTheRoomBesideItsButtonStaysOnTheScreen) {
  MainWithTwoButtons();
  // The end iterator is moved back by one to leave out the terminating null.
  std::string item(std::begin(kWideItem), std::end(kWideItem) - 1);
  ASSERT_EQ(item.size(), 76u);
  // The bar is row 23 and the three items take rows 20 to 22, so row 21 is the wide one. With a
  // blank on each side its 76 characters fill columns 3 to 78, and the tap at column 78 hits the
  // last of them.
  session.Tap("Tools").Snapshot("open").Tap(78, 21).Stop();
  RunLoop();
  // 78 columns wide, from column 2: the whole text on row 21.
  std::string open = session.Shot("open");
  EXPECT_NE(open.find("\n   " + item + "\n   Release"), std::string::npos) << open;
  EXPECT_THAT(LogOf("main WM_COMMAND"), ElementsAre("main WM_COMMAND 501 0"));
}

TEST_F(WinsysTest, ALetterSharedByMenuItemsGoesFromOneToTheNext) {
  MainWithTwoButtons();
  // Unlike a letter that fits one item, a shared letter only moves the choice: the first r goes to
  // Renew, the second to Release, and Enter is needed to run it. From Release, the last item, the
  // search goes round to the start and finds Renew.
  session.Tap("Tools")
      .Press(keys::Char(U'r'))
      .Press(keys::Char(U'R'))
      .Press(keys::Enter)  // Release
      .Tap("Tools")
      .Press(keys::End)
      .Press(keys::Char(U'r'))
      .Press(keys::Enter)  // round to Renew
      .Stop();
  RunLoop();
  EXPECT_THAT(LogOf("main WM_COMMAND"), ElementsAre("main WM_COMMAND 502 0", "main WM_COMMAND 501 0"));
}

TEST_F(WinsysTest, LeftAndRightGoToTheNeighbouringMenu) {
  MainWithTwoButtons();
  // With two menus, Left from File goes round to Tools. The second F10 starts at File again
  // although Tools was used last: had it opened Tools, the two Lefts would have ended there and
  // Enter would have sent 500, not 300.
  session.Press(keys::F10)
      .Press(keys::Right)
      .Snapshot("tools")
      .Press(keys::Enter)  // Ping
      .Press(keys::F10)
      .Press(keys::Left)  // round the start to Tools
      .Press(keys::Left)  // and back to File
      .Press(keys::Enter)
      .Stop();
  RunLoop();
  EXPECT_NE(session.Shot("tools").find("\n   Ping"), std::string::npos) << session.Shot("tools");
  EXPECT_THAT(LogOf("main WM_COMMAND"), ElementsAre("main WM_COMMAND 500 0", "main WM_COMMAND 300 0"));
}

TEST_F(WinsysTest, AMissingMenuBarResourceFails) {
  HWND main = CreateMainWindow();
  // Filled by hand because AttachMenuBar expects the call to succeed. 401 is the id of no menu bar
  // in the table.
  SHMENUBARINFO mbi{};
  mbi.cbSize = sizeof mbi;
  mbi.hwndParent = main;
  mbi.nToolBarId = 401;
  mbi.hInstRes = dev::winsys::ModuleHandle(kResources);
  // Preset to a real window, so that the null found afterwards shows the failing call cleared the
  // field.
  mbi.hwndMB = main;
  EXPECT_FALSE(SHCreateMenuBar(&mbi));
  EXPECT_EQ(mbi.hwndMB, nullptr);
  EXPECT_EQ(dev::winsys::ComposeFrame().RowText(23).find("File"), std::string::npos);
}

// The framing flags come in as the last argument of the call that creates the dialog: 0x2D gives
// it an empty menu bar, 0x0D leaves the owner's bar in place. Both show the Done button.
BOOL CALLBACK FramedProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SHINITDLGINFO shidi{SHIDIM_FLAGS, dlg, static_cast<DWORD>(lParam)};
    SHSetNavBarText(dlg, u"Pelmora Statistics");
    return SHInitDialog(&shidi);
  }
  if (message == WM_COMMAND) {
    Record("dlg", message, wParam);
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dlg, LOWORD(wParam));
  }
  return FALSE;
}

TEST_F(WinsysTest, ADoneButtonDialogShowsOkAndATapOnItSendsOk) {
  HWND main = MainWithMenuBar();
  session.Snapshot("framed").Tap("ok");
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kInnerDialog, main, FramedProc, 0x2D), IDOK);
  std::string framed = session.Shot("framed");
  // The title with its leading blank is 19 columns and 58 blanks follow, so "ok" starts at column
  // 77.
  EXPECT_EQ(framed.substr(0, framed.find('\n')), " Pelmora Statistics" + std::string(58, ' ') + "ok");
  // An empty menu bar while it is up; "File" again afterwards.
  EXPECT_EQ(framed.substr(framed.rfind('\n', framed.size() - 2)), "\n\n");
  EXPECT_NE(dev::winsys::ComposeFrame().RowText(23).find("File"), std::string::npos);
  // The prefix takes in all the dialog's commands, so this also shows that the tap caused nothing
  // besides the one OK.
  EXPECT_THAT(LogOf("dlg"), ElementsAre("dlg WM_COMMAND 1 0"));
}

// A read-only report, as the statistics dialog holds: off a button, Enter
// is the title bar's "ok" while the dialog shows it, and nothing once the
// dialog has hidden it.
TEST_F(WinsysTest, EnterOffAButtonIsOkOnlyWhereTheTitleBarShowsOk) {
  HWND main = MainWithMenuBar();
  // The read-only text is the only control, so the focus cannot be on a button that would take
  // Enter for itself.
  const DLGITEMTEMPLATE items[] = {
      {kControl | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 4, 9, 141, 156, kReport, u"EDIT", u"report"}};
  const DLGTEMPLATE report{WS_POPUP | WS_VISIBLE, 0, 1, 0, 0, 150, 173, nullptr, nullptr, u"", 8, u"Tahoma", items};
  session.Press(keys::Enter);
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &report, main, FramedProc, 0x2D), IDOK);
  EXPECT_THAT(LogOf("dlg WM_COMMAND 1 "), ElementsAre("dlg WM_COMMAND 1 0"));

  // The first run left an OK line in the log, which would fail the last expectation.
  Log().clear();
  // The procedure shows the button while the dialog is being created, so it is hidden by a step
  // that runs inside the dialog's loop. Escape then ends the dialog; a result of IDCANCEL proves
  // that the Enter before it did not.
  session.Then([] { SHDoneButton(dev::winsys::ActiveWindow(), SHDB_HIDE); })
      .Press(keys::Enter)
      .Press(keys::Escape);
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &report, main, FramedProc, 0x2D), IDCANCEL);
  EXPECT_TRUE(LogOf("dlg WM_COMMAND 1 ").empty());
}

TEST_F(WinsysTest, ATapOnOkWhileAListIsOpenOnlyClosesTheList) {
  HWND main = MainWithMenuBar();
  HWND dlg = nullptr;
  session
      .Then([&] {
        // DialogBoxIndirectParam does not give the handle to its caller while it runs, so the
        // first step finds the dialog through the focus and keeps it for the later ones.
        dlg = GetParent(GetFocus());  // the list has the focus
        SendDlgItemMessage(dlg, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"eth0"));
      })
      .Press(keys::F4)
      .Tap("ok")
      .Then([&] {
        // Checked between the two taps: the first one has closed the list and sent no OK, so the
        // single OK in the log at the end is the second tap's.
        EXPECT_EQ(SendDlgItemMessage(dlg, kList, CB_GETDROPPEDSTATE, 0, 0), FALSE);
        EXPECT_TRUE(LogOf("dlg WM_COMMAND 1 ").empty());
      })
      .Tap("ok");
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kFourKinds, main, FramedProc, 0x2D), IDOK);
  EXPECT_THAT(LogOf("dlg WM_COMMAND 1 "), ElementsAre("dlg WM_COMMAND 1 0"));
}

TEST_F(WinsysTest, AFullScreenDialogFillsTheRowsBetweenTheBars) {
  HWND main = MainWithMenuBar();
  HWND dlg = CreateDialogIndirectParam(nullptr, &kInnerDialog, main, FramedProc, 0x0D);
  RECT rect{};
  GetClientRect(dlg, &rect);
  EXPECT_EQ(rect.right, 240);
  // Of the 24 rows, the title bar and the menu bar take one each, which leaves 22 rows of 13
  // pixels for the client area.
  EXPECT_EQ(rect.bottom, 22 * 13);
  // Its button (x 10, y 10) at column 5, row 1 + 1.
  dev::winsys::Canvas frame = dev::winsys::ComposeFrame();
  // Row 2 is the title bar's row, plus 10 / 8 = 1 for the button's y, counted from row 0.
  EXPECT_EQ(CellText(frame, 5, 2, 20), "[       Box        ]");
  EXPECT_NE(frame.RowText(23).find("File"), std::string::npos);  // 0x0D keeps the bar
  EXPECT_NE(frame.RowText(0).find("ok"), std::string::npos);
  SHDoneButton(dlg, SHDB_HIDE);
  EXPECT_EQ(dev::winsys::ComposeFrame().RowText(0).find("ok"), std::string::npos);
}

TEST_F(WinsysTest, TheHelpKeyGoesToTheFirstTopLevelWindow) {
  HWND main = MainWithMenuBar();
  // The dialog is created last and lies above the main window, so a help key sent to the topmost
  // window would go to it and leave no "main" line.
  CreateDialogIndirectParam(nullptr, &kFourKinds, main, FramedProc, 0x0D);
  session.Press(keys::F1).Stop();
  RunLoop();
  EXPECT_THAT(LogOf("main WM_HELP"), ElementsAre("main WM_HELP"));
}

TEST_F(WinsysTest, TheMenuKeyClosesAnOpenList) {
  HWND main = MainWithMenuBar();
  // This procedure neither frames the dialog nor records anything; accepting WM_INITDIALOG lets
  // the focus go to the first control, the list that F4 opens.
  HWND dlg = CreateDialogIndirectParam(
      nullptr, &kFourKinds, main, [](HWND, UINT m, WPARAM, LPARAM) -> BOOL { return m == WM_INITDIALOG; }, 0);
  SendDlgItemMessage(dlg, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"eth0"));
  session.Press(keys::F4)
      .Press(keys::F10)
      .Then([&] {
        // One F10 has to do both: close the list and open the menu, rather than spend itself on
        // the list. The Escape that follows closes the menu, so no command is sent.
        EXPECT_EQ(SendDlgItemMessage(dlg, kList, CB_GETDROPPEDSTATE, 0, 0), FALSE);
        EXPECT_NE(session.ScreenText().find("\n About Pelmora\n"), std::string::npos) << session.ScreenText();
      })
      .Press(keys::Escape)
      .Stop();
  RunLoop(dlg);
  EXPECT_TRUE(LogOf("main WM_COMMAND").empty());
}

TEST_F(WinsysTest, AStopWhileTheMenuIsOpenEndsTheLoop) {
  MainWithMenuBar();
  session.Press(keys::F10).Stop();
  // The stop has to get through although the open menu takes the keys, and it must not run the
  // chosen item on the way out.
  EXPECT_EQ(RunLoop(), 0);
  EXPECT_TRUE(LogOf("main WM_COMMAND").empty());
}

}  // namespace
}  // namespace winsys_test
