// A modal window stays above windows created, shown or raised while its loop
// runs, and keeps the keys: as at the program's start-up, when a message box
// is up while a posted message creates the full-screen panel.
#include <functional>

#include "device/winsys/winsys.h"
#include "platform/shell.h"
#include "tests/case_name.h"
#include "tests/winsys/recorder.h"
#include "tests/winsys/test_dialogs.h"
#include "tests/winsys/test_resources.h"

namespace winsys_test {
namespace {

namespace keys = dev::sim::keys;

HWND g_panel;
std::function<void(HWND main)> g_onPosted;

BOOL CALLBACK FullScreenProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    SHINITDLGINFO shidi{SHIDIM_FLAGS, dlg, 0x0D};  // Done button, full screen
    return SHInitDialog(&shidi);
  }
  if (message == WM_COMMAND) Record("panel", message, wParam);
  return message == WM_COMMAND;
}

HWND CreatePanel(HWND owner, DWORD visible) {
  DLGTEMPLATE t = kFourKinds;
  t.style = (t.style & ~static_cast<DWORD>(WS_VISIBLE)) | visible;
  g_panel = CreateDialogIndirectParam(nullptr, &t, owner, FullScreenProc, 0);
  return g_panel;
}

// The program's main window: its creation posts a message, whose handling
// does what the case asks with the panel.
LRESULT CALLBACK StartUpProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) PostMessage(hwnd, kPrivateMessage, 0, 0);
  if (message == kPrivateMessage) g_onPosted(hwnd);
  if (message == WM_COMMAND) Record("main", message, wParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND CreateStartUpWindow(bool withMenuBar) {
  WNDCLASS wc{};
  wc.lpfnWndProc = StartUpProc;
  wc.lpszClassName = u"STARTUP";
  RegisterClass(&wc);
  HWND main = CreateWindowEx(0, u"STARTUP", u"Pelmora", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, 240, 273,
                             nullptr, nullptr, nullptr, nullptr);
  if (withMenuBar) AttachMenuBar(main, kResources, 400);
  return main;
}

struct StackCase {
  const char* what;
  bool panelFirst;  // the panel exists (hidden) before the box opens
  std::function<void(HWND main)> whileBoxIsUp;
};
void PrintTo(const StackCase& c, std::ostream* os) { *os << c.what; }

class ModalStaysOnTop : public WinsysTest, public ::testing::WithParamInterface<StackCase> {};

TEST_P(ModalStaysOnTop, AndKeepsTheKeysUntilItCloses) {
  const StackCase& c = GetParam();
  g_panel = nullptr;
  g_onPosted = c.whileBoxIsUp;
  HWND main = CreateStartUpWindow(true);
  if (c.panelFirst) CreatePanel(main, 0);
  session
      .Then([&] {
        ASSERT_TRUE(IsWindow(g_panel));
        std::string screen = session.ScreenText();
        EXPECT_NE(screen.find("│ SHCreateMenuBar Failed │"), std::string::npos) << screen;
        EXPECT_EQ(TextOf(GetParent(GetFocus())), u"Error");
        // Neither the panel's Done button nor the main window's menu bar
        // while the box is up.
        EXPECT_EQ(screen.substr(0, screen.find('\n')).find("ok"), std::string::npos) << screen;
        EXPECT_EQ(dev::winsys::ComposeFrame().RowText(23).find("File"), std::string::npos);
      })
      .Tap("Go")         // the panel's button, beneath the box: nothing
      .Press(keys::F10)  // the menu of a window beneath the box: nothing
      .Press(keys::Down)
      .Press(keys::Enter);  // the box's OK
  EXPECT_EQ(MessageBox(main, u"SHCreateMenuBar Failed", u"Error", MB_OK), IDOK) << c.what;
  EXPECT_TRUE(session.Finished()) << c.what;
  // Only the list's focus notices reached the panel: no button, no OK.
  for (const std::string& line : LogOf("panel"))
    EXPECT_EQ(line.rfind("panel WM_COMMAND 100 ", 0), 0u) << line;
  EXPECT_TRUE(LogOf("main").empty()) << c.what;
  // Afterwards the panel is on top with the focus, its Done button and the
  // menu bar back.
  EXPECT_EQ(GetFocus(), GetDlgItem(g_panel, kList)) << c.what;
  dev::winsys::Canvas frame = dev::winsys::ComposeFrame();
  EXPECT_EQ(frame.Snapshot().find("SHCreateMenuBar"), std::string::npos) << frame.Snapshot();
  EXPECT_EQ(CellText(frame, 77, 0, 2), "ok");
  EXPECT_NE(frame.RowText(23).find("File"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModalStaysOnTop,
    ::testing::Values(StackCase{"created", false, [](HWND main) { CreatePanel(main, WS_VISIBLE); }},
                      StackCase{"shown", true, [](HWND) { ShowWindow(g_panel, SW_SHOW); }},
                      StackCase{"created and raised", false, [](HWND main) {
                                  CreatePanel(main, WS_VISIBLE);
                                  SetForegroundWindow(g_panel);
                                  SetFocus(GetDlgItem(g_panel, kGo));
                                  SetFocus(GetDlgItem(g_panel, kList));
                                }}),
    test::CaseName());

BOOL CALLBACK BoxOpeningProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == kInner) {
    // A window of no modal one opens while the modal dialog runs: it goes
    // beneath the dialog, and the box the dialog opens above both.
    CreatePanel(nullptr, WS_VISIBLE);
    MessageBox(dlg, u"Renew failed", u"Pelmora", MB_ICONSTOP);
    EndDialog(dlg, 5);
  }
  return message == WM_INITDIALOG;
}

TEST_F(WinsysTest, NestedModalWindowsStayInTheOrderTheyOpened) {
  HWND main = CreateMainWindow();
  session.Press(keys::Enter)
      .Then([&] {
        std::string screen = session.ScreenText();
        EXPECT_NE(screen.find("(X) Renew failed"), std::string::npos) << screen;
        EXPECT_NE(screen.find("\n     [       Box        ]"), std::string::npos)
            << screen;  // above the panel
        EXPECT_EQ(TextOf(GetParent(GetFocus())), u"Pelmora");
      })
      .Press(keys::Enter);
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kInnerDialog, main, BoxOpeningProc, 0), 5);
  EXPECT_TRUE(session.Finished());
  // With both modal windows gone, the panel is on top and takes the focus.
  EXPECT_EQ(GetFocus(), GetDlgItem(g_panel, kList));
}

}  // namespace
}  // namespace winsys_test
