// Start-up and its exit codes: another instance, a class that cannot be
// registered, a window that cannot be created, a missing menu bar.
#include <gtest/gtest.h>

#include <vector>

#include "app/app.h"
#include "device/core/heap_hooks.h"
#include "device/sim/net/network.h"
#include "device/sim/screen/session.h"
#include "device/winsys/classes.h"
#include "device/winsys/device_shell.h"
#include "device/winsys/window.h"
#include "device/winsys/winsys.h"
#include "platform/shell.h"
#include "tests/program/known_device.h"
#include "tests/program/text_support.h"

namespace {

using dev::sim::Session;
using dev::sim::TheNetwork;
namespace keys = dev::sim::keys;

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    test::SetKnownDevice();
    g_hwndPanel = nullptr;
    g_hwndMenuBar = nullptr;
    blocks_ = dev::core::heap::LiveBlocks();
  }
  void TearDown() override {
    EXPECT_EQ(dev::core::heap::LiveBlocks(), blocks_)
        << "every block the run allocated was released";
  }
  // A class "PELMORA" of someone else's, registered before the program runs.
  void RegisterOtherClass() {
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = u"PELMORA";
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  Session session_;
  long blocks_ = 0;
};

TEST_F(StartUp, AnotherInstanceIsBroughtForwardAndTheRunEndsWithZero) {
  RegisterOtherClass();
  HWND running = CreateWindowEx(0, u"PELMORA", u"Pelmora", WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(running, nullptr);
  // Another window stands above it until the new start brings it forward.
  HWND above = CreateWindowEx(0, u"STATIC", u"above", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(above, nullptr);
  ASSERT_EQ(dev::winsys::ActiveWindow(), above);
  EXPECT_EQ(session_.RunProgram(), 0);
  EXPECT_EQ(dev::winsys::ActiveWindow(), running);
  EXPECT_EQ(FindWindow(u"PELMORA", nullptr), running);
  EXPECT_TRUE(TheNetwork().Calls().empty()) << "no panel was opened";
}

TEST_F(StartUp, ClassThatCannotBeRegisteredEndsWithZero) {
  RegisterOtherClass();
  EXPECT_EQ(session_.RunProgram(), 0);
  EXPECT_EQ(FindWindow(u"PELMORA", nullptr), nullptr);
}

// With a previous instance given, registration is skipped; without the
// class, the window cannot be created.
TEST_F(StartUp, WindowThatCannotBeCreatedEndsWithOne) {
  HINSTANCE module = dev::winsys::ModuleHandle(ProgramResources);
  EXPECT_EQ(WinMain(module, module, const_cast<LPWSTR>(u""), SW_SHOW), 1);
  EXPECT_EQ(g_hwndMain, nullptr);
}

TEST_F(StartUp, MainWindowFillsTheVisibleDesktopLessTheInputPanel) {
  session_.Then([] {
    SIPINFO sip = {};
    sip.cbSize = sizeof(sip);
    SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0);
    RECT client = {};
    GetClientRect(g_hwndMain, &client);
    EXPECT_EQ(client.right - client.left, sip.rcVisibleDesktop.right - sip.rcVisibleDesktop.left);
    EXPECT_EQ(client.bottom - client.top,
              sip.rcVisibleDesktop.bottom - sip.rcVisibleDesktop.top - 26);
  });
  session_.Press(keys::F10).Tap("Close");
  EXPECT_EQ(session_.RunProgram(), 1);
}

// The class and the window as the running program made them: redrawn on
// any resize, a white ground, icon group 2 for both the class and the
// window's small icon, and a window that only clips its children.
TEST_F(StartUp, MainWindowClassAndIcons) {
  session_.Then([] {
    const HICON appIcon = LoadIcon(g_hInstance, MAKEINTRESOURCE(2));
    ASSERT_NE(appIcon, nullptr);
    EXPECT_NE(appIcon, LoadIcon(g_hInstance, MAKEINTRESOURCE(1)));
    const dev::winsys::WindowClass* mainClass = dev::winsys::FindClass(u"PELMORA");
    ASSERT_NE(mainClass, nullptr);
    EXPECT_EQ(mainClass->style, 3u);
    EXPECT_EQ(mainClass->proc, MainWindowProc);
    EXPECT_EQ(mainClass->icon, appIcon);
    EXPECT_EQ((HGDIOBJ)mainClass->background, GetStockObject(WHITE_BRUSH));
    const dev::winsys::Window* window = dev::winsys::FindWindowRecord(g_hwndMain);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->smallIcon, appIcon);
    EXPECT_EQ(window->style & ~WS_VISIBLE, (DWORD)WS_CLIPCHILDREN);
    EXPECT_EQ(window->text, u"Pelmora");
  });
  session_.Press(keys::F10).Tap("Close");
  EXPECT_EQ(session_.RunProgram(), 1);
}

// The exit code of a normal end is 1, whatever the quit message carries.
TEST_F(StartUp, QuitValueIsNotTheExitCode) {
  session_.Then([] { PostQuitMessage(7); }).Press(keys::Home);
  EXPECT_EQ(session_.RunProgram(), 1);
}

// The main window's creation only posts WM_CREATEPANEL: the panel comes
// once the message loop runs. A class of the test's own, registered before
// a start with a previous instance, watches the main procedure.
bool g_panelRightAfterCreate = true;

LRESULT CALLBACK WatchedMainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = MainWindowProc(window, message, wParam, lParam);
  if (message == WM_CREATE) g_panelRightAfterCreate = g_hwndPanel != nullptr;
  return result;
}

TEST_F(StartUp, PanelComesFromThePostedMessageOnceTheLoopRuns) {
  WNDCLASS wc = {};
  wc.lpfnWndProc = WatchedMainWindowProc;
  wc.lpszClassName = u"PELMORA";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND panelWhileRunning = nullptr;
  session_.Then([&] { panelWhileRunning = g_hwndPanel; }).Press(keys::F10).Tap("Close");
  HINSTANCE module = dev::winsys::ModuleHandle(ProgramResources);
  WCHAR commandLine[] = u"";
  EXPECT_EQ(WinMain(module, module, commandLine, SW_SHOW), 1);
  EXPECT_FALSE(g_panelRightAfterCreate);
  EXPECT_NE(panelWhileRunning, nullptr);
}

// Without its menu-bar resource the bar cannot be made: the box says so
// before the main window shows, and the program runs on without a menu.
TEST_F(StartUp, MissingMenuBarIsToldThenTheProgramRunsOn) {
  std::vector<RESOURCEENTRY> entries;
  for (UINT i = 0; i < ProgramResources.count; ++i) {
    const RESOURCEENTRY& entry = ProgramResources.entries[i];
    if (entry.type != MAKEINTRESOURCE(SHMENUBAR)) entries.push_back(entry);
  }
  const RESOURCETABLE withoutMenuBar = {entries.data(), static_cast<UINT>(entries.size())};
  // Without a menu there is no Close: once the box is closed, the run is
  // ended from outside.
  bool mainShownDuringBox = true;
  session_
      .Then([&] {
        const dev::winsys::Window* window = dev::winsys::FindWindowRecord(g_hwndMain);
        mainShownDuringBox = window == nullptr || window->Visible();
      })
      .Snapshot("box")
      .Press(keys::Enter)
      .Snapshot("without-menu-bar")
      .Stop();
  WCHAR commandLine[] = u"";
  EXPECT_EQ(WinMain(dev::winsys::ModuleHandle(withoutMenuBar), nullptr, commandLine, SW_SHOW), 1);
  EXPECT_TRUE(session_.Finished());
  ASSERT_EQ(session_.MessageBoxes().size(), 1u);
  const dev::sim::MessageBoxNote& box = session_.MessageBoxes()[0];
  EXPECT_EQ(test::Narrow(box.text), "SHCreateMenuBar Failed");
  EXPECT_EQ(test::Narrow(box.caption), "Error");
  EXPECT_EQ(box.style, 0u);
  EXPECT_EQ(box.owner, g_hwndMain);
  EXPECT_EQ(g_hwndMenuBar, nullptr);
  EXPECT_FALSE(mainShownDuringBox) << "the box comes before the main window is shown";
  EXPECT_NE(g_hwndPanel, nullptr) << "start-up went on to the panel";
  EXPECT_NE(session_.Shot("box").find("SHCreateMenuBar Failed"), std::string::npos)
      << session_.Shot("box");
  const std::string screen = session_.Shot("without-menu-bar");
  EXPECT_EQ(screen.find("SHCreateMenuBar Failed"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Oribel Fast Ethernet"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("File"), std::string::npos) << screen;
}

}  // namespace
