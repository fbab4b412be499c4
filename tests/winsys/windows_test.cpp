// Classes, windows, the queue and resources as the program's start-up uses
// them.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "device/core/instance_registry.h"
#include "device/winsys/winsys.h"
#include "platform/shell.h"
#include "tests/winsys/recorder.h"

namespace winsys_test {
namespace {

using ::testing::ElementsAre;

// The quit is posted before WM_HELP and still arrives after it, because a quit is held back until
// the posted messages are used up. WM_CREATEPANEL is missing from the first log and present in the
// second: it waits in the queue until the loop runs.
TEST_F(WinsysTest, CreationRunsInsideTheCallPostedMessagesAfterAndQuitLast) {
  HWND main = CreateMainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_THAT(Log(), ElementsAre("main WM_CREATE"));
  PostQuitMessage(7);
  PostMessage(main, WM_HELP, 0, 0);
  EXPECT_EQ(RunLoop(), 7);
  EXPECT_THAT(Log(), ElementsAre("main WM_CREATE", "main WM_CREATEPANEL", "main WM_HELP"));
}

// The valid class has to be registered first, as "fresh" is refused only because FRESH exists by
// then; class names are compared without regard to case. Each refused class is a copy of the valid
// one with one reason for refusal, so a failure points at a single rule.
TEST_F(WinsysTest, RegisterClassRefusesInvalidAndExistingClasses) {
  auto proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT { return DefWindowProc(h, m, w, l); };
  WNDCLASS valid{};
  valid.lpfnWndProc = proc;
  valid.lpszClassName = u"FRESH";
  WNDCLASS noProc = valid;
  noProc.lpfnWndProc = nullptr;
  noProc.lpszClassName = u"OTHER";
  WNDCLASS noName = valid;
  noName.lpszClassName = u"";
  WNDCLASS sameName = valid;
  sameName.lpszClassName = u"fresh";
  WNDCLASS builtIn = valid;
  builtIn.lpszClassName = u"EDIT";

  EXPECT_NE(RegisterClass(&valid), 0);
  for (const WNDCLASS* refused : {&noProc, &noName, &sameName, &builtIn})
    EXPECT_EQ(RegisterClass(refused), 0);
  EXPECT_EQ(RegisterClass(nullptr), 0);
  EXPECT_EQ(CreateWindowEx(0, u"NOSUCHCLASS", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
}

// Every call below gets a handle whose window is gone while another window lives. Each must report
// failure in its own way (FALSE, 0 or null), and none may touch the living window.
TEST_F(WinsysTest, AHandleOfADestroyedWindowIsHarmlessEverywhere) {
  HWND main = CreateMainWindow();
  ASSERT_TRUE(DestroyWindow(main));
  // The slot is used again; the old handle must not reach the new window.
  HWND next = CreateMainWindow();
  ASSERT_NE(next, nullptr);
  // Were the handles equal, the calls below would act on the new window and the test would prove
  // nothing.
  ASSERT_NE(next, main);
  // Drops the entries of both creations, so that the empty log at the end shows that none of the
  // calls reached the new window's procedure.
  Log().clear();

  // Filled beforehand so that the check of text[0] can tell an emptied buffer from an untouched
  // one.
  WCHAR text[8] = u"junk";
  RECT rect{};
  // Tab is a key that dialog handling would normally consume, so a FALSE from IsDialogMessage
  // comes from the handle and not from an uninteresting key.
  MSG msg{main, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  SHINITDLGINFO init{SHIDIM_FLAGS, main, SHIDIF_DONEBUTTON};
  EXPECT_FALSE(IsWindow(main));
  EXPECT_FALSE(DestroyWindow(main));
  EXPECT_FALSE(ShowWindow(main, SW_SHOW));
  EXPECT_FALSE(UpdateWindow(main));
  EXPECT_FALSE(EnableWindow(main, FALSE));
  EXPECT_FALSE(SetWindowText(main, u"x"));
  EXPECT_EQ(GetWindowText(main, text, 8), 0);
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(GetWindowTextLength(main), 0);
  EXPECT_FALSE(GetClientRect(main, &rect));
  EXPECT_EQ(SendMessage(main, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(PostMessage(main, WM_CLOSE, 0, 0));
  EXPECT_EQ(GetParent(main), nullptr);
  EXPECT_EQ(SetFocus(main), nullptr);
  EXPECT_EQ(GetDlgItem(main, 1), nullptr);
  EXPECT_EQ(SendDlgItemMessage(main, 1, CB_GETCURSEL, 0, 0), 0);
  EXPECT_FALSE(IsDialogMessage(main, &msg));
  EXPECT_FALSE(IsDialogMessage(nullptr, &msg));
  EXPECT_FALSE(EndDialog(main, 1));
  EXPECT_FALSE(SHInitDialog(&init));
  EXPECT_FALSE(SHSetNavBarText(main, u"x"));
  EXPECT_FALSE(SHDoneButton(main, SHDB_HIDE));
  EXPECT_TRUE(IsWindow(next));
  EXPECT_TRUE(Log().empty());
}

// -1 keeps the error apart from 0, which means quit. A loop that only tests for non-zero would go
// on running on it.
TEST_F(WinsysTest, GetMessageRefusesAMissingRecord) { EXPECT_EQ(GetMessage(nullptr, nullptr, 0, 0), -1); }

// Logs destruction and characters under the window's title, so several windows of one class can be
// told apart. Titles have to be plain ASCII, as each UTF-16 unit is narrowed to a char. For
// WM_CHAR the code is appended to the entry just recorded, giving for example "top WM_CHAR 114".
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY || message == WM_CHAR) {
    std::u16string name = TextOf(hwnd);
    Record(std::string(name.begin(), name.end()), message, wParam);
    if (message == WM_CHAR) Log().back() += " " + std::to_string(wParam);
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Registers the class on every call and ignores the result: from the second call in a test on, the
// registration is refused and the existing class serves. The parent becomes a real parent with
// WS_CHILD and an owner with WS_POPUP.
HWND Make(LPCWSTR name, DWORD style, HWND parent) {
  WNDCLASS wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = u"RECORDING";
  RegisterClass(&wc);
  return CreateWindowEx(0, u"RECORDING", name, style, 0, 13, 60, 26, parent, nullptr, nullptr, nullptr);
}

// Both handles report top through GetParent, yet they die at different moments: the owned popup
// before top gets its WM_DESTROY, the child after it.
TEST_F(WinsysTest, DestroyingAWindowTakesItsOwnedWindowsFirstAndItsChildrenAfter) {
  HWND top = Make(u"top", 0, nullptr);
  HWND child = Make(u"child", WS_CHILD, top);
  HWND owned = Make(u"owned", WS_POPUP, top);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetParent(owned), top);
  // The default processing of WM_CLOSE destroys the window.
  SendMessage(top, WM_CLOSE, 0, 0);
  EXPECT_THAT(Log(), ElementsAre("owned WM_DESTROY", "top WM_DESTROY", "child WM_DESTROY"));
  for (HWND h : {top, child, owned}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(WinsysTest, WindowTextIsBoundedByTheCountGiven) {
  HWND top = Make(u"Pelmora Statistics", 0, nullptr);
  WCHAR buffer[8];
  EXPECT_EQ(GetWindowTextLength(top), 18);
  // The count includes the closing zero, so 5 leaves room for the four characters "Pelm". A count
  // of 0 leaves no room even for the zero, and the result is 0.
  EXPECT_EQ(GetWindowText(top, buffer, 5), 4);
  EXPECT_EQ(std::u16string(buffer), u"Pelm");
  EXPECT_EQ(GetWindowText(top, buffer, 0), 0);
  // A null text is accepted and empties the title.
  ASSERT_TRUE(SetWindowText(top, nullptr));
  EXPECT_EQ(GetWindowTextLength(top), 0);
}

// The keys are scripted first and handled only once RunLoop runs; Stop ends the script and so the
// loop. 114 is the code of 'r', and Enter arrives as the character 13.
TEST_F(WinsysTest, KeysReachTheFocusAndCharactersFollowTheirKeys) {
  HWND top = Make(u"top", 0, nullptr);
  SetFocus(top);
  session.Press(dev::sim::keys::Char(U'r')).Press(dev::sim::keys::Enter).Stop();
  RunLoop();
  EXPECT_THAT(LogOf("top WM_CHAR"), ElementsAre("top WM_CHAR 114", "top WM_CHAR 13"));
}

TEST_F(WinsysTest, ShiftIsDownWhileShiftTabIsHandled) {
  // Static because the window procedure must be a lambda without captures to convert to a function
  // pointer, and such a lambda can still use a static local.
  static short shiftDuringTab;
  WNDCLASS wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_KEYDOWN && w == VK_TAB) shiftDuringTab = GetKeyState(VK_SHIFT);
    return DefWindowProc(h, m, w, l);
  };
  wc.lpszClassName = u"SHIFTY";
  RegisterClass(&wc);
  HWND top = CreateWindowEx(0, u"SHIFTY", u"", 0, 0, 0, 30, 30, nullptr, nullptr, nullptr, nullptr);
  SetFocus(top);
  session.Press(dev::sim::keys::ShiftTab).Stop();
  RunLoop();
  // GetKeyState reports a key that is down in the high bit of a short, which makes the value
  // negative.
  EXPECT_LT(shiftDuringTab, 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // the quit message carries no key
}

// The class is matched without regard to case. A null title accepts any window of the class, while
// a given title has to match as well.
TEST_F(WinsysTest, FindWindowSeesLocalWindowsByClassAndTitle) {
  HWND main = CreateMainWindow();
  EXPECT_EQ(FindWindow(u"TESTMAIN", nullptr), main);
  EXPECT_EQ(FindWindow(u"testmain", u"Pelmora"), main);
  EXPECT_EQ(FindWindow(u"TESTMAIN", u"Other"), nullptr);
  EXPECT_EQ(FindWindow(u"NOSUCH", nullptr), nullptr);
  EXPECT_TRUE(SetForegroundWindow(main));
}

// The forked peer claims a class and waits to be called forward, while the parent finds it and
// makes the call. The pipe orders the two: the parent blocks in read until the class is claimed,
// so FindWindow cannot run too early. The peer reports its result through its exit status.
TEST_F(WinsysTest, FindWindowSeesAnotherProcessAndBringsItForward) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t peer = fork();
  ASSERT_GE(peer, 0);
  if (peer == 0) {
    dev::core::instances::ClaimClass(u"PEERCLASS");
    (void)!write(ready[1], "r", 1);
    // As a running instance's input loop: a look-up only knocks, a request
    // to come forward says so.
    pollfd request{dev::core::instances::RequestDescriptor(), POLLIN, 0};
    bool asked = false;
    // Waits at most 50 * 100 ms, five seconds. The look-up wakes the descriptor too, so one
    // wake-up is not enough; the loop goes on until a forward request is taken.
    for (int wait = 0; wait < 50 && !asked; ++wait)
      if (poll(&request, 1, 100) == 1) asked = dev::core::instances::TakeForwardRequest();
    // _exit skips the exit handlers and stream flushing that the peer inherited from the test
    // runner.
    _exit(asked ? 0 : 1);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  HWND found = FindWindow(u"PEERCLASS", nullptr);
  ASSERT_NE(found, nullptr);
  // The handle stands for a window elsewhere: it can be brought forward, but messages sent to it
  // give 0.
  EXPECT_FALSE(IsWindow(found));  // not a window of this process
  EXPECT_EQ(SendMessage(found, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(SetForegroundWindow(found));
  int status = 0;
  ASSERT_EQ(waitpid(peer, &status, 0), peer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(ready[0]);
  close(ready[1]);
}

// Neither template has controls; the tests compare only their addresses, to see which entry was
// found.
const DLGTEMPLATE kNumbered{WS_POPUP, 0, 0, 0, 0, 10, 10, nullptr, nullptr, u"", 8, u"Tahoma", nullptr};
const DLGTEMPLATE kNamed{WS_POPUP, 0, 0, 0, 0, 10, 10, nullptr, nullptr, u"About", 8, u"Tahoma", nullptr};
const ICONGROUP kIcons{0, nullptr};
const RESOURCEENTRY kEntries[] = {
    {MAKEINTRESOURCE(RT_DIALOG), MAKEINTRESOURCE(213), &kNumbered, sizeof kNumbered},
    {MAKEINTRESOURCE(RT_DIALOG), u"DLG_ABOUT", &kNamed, sizeof kNamed},
    {MAKEINTRESOURCE(RT_GROUP_ICON), MAKEINTRESOURCE(2), &kIcons, sizeof kIcons},
};
const RESOURCETABLE kTable{kEntries, 3};

// The cases cover a number, a name in either case, a missing number, a number that exists only
// under another type, and a missing name. LoadResource has to return the very address held in the
// table, not a copy.
TEST_F(WinsysTest, ResourcesAreFoundByNumberOrNameAndLoadedAtOnce) {
  HINSTANCE module = dev::winsys::ModuleHandle(kTable);
  EXPECT_EQ(dev::winsys::ModuleHandle(kTable), module);
  struct Case {
    LPCWSTR name;
    int type;
    const void* expected;
  } cases[] = {
      {MAKEINTRESOURCE(213), RT_DIALOG, &kNumbered},
      {u"DLG_ABOUT", RT_DIALOG, &kNamed},
      {u"dlg_about", RT_DIALOG, &kNamed},
      {MAKEINTRESOURCE(208), RT_DIALOG, nullptr},
      {MAKEINTRESOURCE(213), RT_MENU, nullptr},
      {u"DLG_OTHER", RT_DIALOG, nullptr},
  };
  for (const Case& c : cases) {
    HRSRC found = FindResource(module, c.name, MAKEINTRESOURCE(c.type));
    EXPECT_EQ(found != nullptr, c.expected != nullptr);
    if (found) {
      EXPECT_EQ(LoadResource(module, found), c.expected);
    }
  }
  // The group holds no images, so its presence in the table is enough for a handle; number 1 has
  // no entry and gives null.
  EXPECT_NE(LoadIcon(module, MAKEINTRESOURCE(2)), nullptr);
  EXPECT_EQ(LoadIcon(module, MAKEINTRESOURCE(1)), nullptr);
  EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
  EXPECT_EQ(GetStockObject(4), nullptr);
}

// WM_SETICON answers with the icon it replaces: 0 the first time, then the icon set by the first
// call, which also shows that it was kept.
TEST_F(WinsysTest, TheSmallIconIsKeptAndTheOldOneReturned) {
  HINSTANCE module = dev::winsys::ModuleHandle(kTable);
  HICON icon = LoadIcon(module, MAKEINTRESOURCE(2));
  HWND main = CreateMainWindow();
  EXPECT_EQ(SendMessage(main, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon)), 0);
  EXPECT_EQ(SendMessage(main, WM_SETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(icon));
}

// A reset puts the whole window system back as at the start: the session
// before leaves no window, class, focus, title, queued message or module
// behind, and its handles name nothing, even where new windows take their
// slots.
TEST_F(WinsysTest, AResetLeavesNothingOfTheSessionBehind) {
  // kTable holds dialog 213, so the FindResource check below would succeed if the module outlived
  // the reset.
  dev::winsys::ModuleHandle(kTable);
  HWND before = CreateMainWindow();
  SetFocus(before);
  SHSetNavBarText(before, u"Before");
  PostMessage(before, WM_HELP, 0, 0);
  dev::winsys::ResetForTest();

  EXPECT_FALSE(IsWindow(before));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(FindWindow(u"TESTMAIN", nullptr), nullptr);
  EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(213), MAKEINTRESOURCE(RT_DIALOG)), nullptr)
      << "no module named in this session";
  // Removes the first window's entries, so the final check sees the new session alone. A surviving
  // WM_HELP would show up there.
  Log().clear();
  HWND after = CreateMainWindow();
  ASSERT_NE(after, nullptr) << "the class is registered anew";
  EXPECT_NE(after, before);
  EXPECT_FALSE(IsWindow(before));
  EXPECT_EQ(SetWindowText(before, u"x"), FALSE);
  // The title bar shows the new window's own title; "Before", set through SHSetNavBarText, would
  // appear here if it had been kept.
  EXPECT_EQ(CellText(dev::winsys::ComposeFrame(), 1, 0, 7), "Pelmora") << "the title set before is gone";
  session.Stop();
  EXPECT_EQ(RunLoop(), 0);
  EXPECT_THAT(Log(), ElementsAre("main WM_CREATE", "main WM_CREATEPANEL")) << "nothing queued before came";
}

}  // namespace
}  // namespace winsys_test

namespace winsys_test {
namespace {

TEST_F(WinsysTest, AFrameIsPresentedOnlyWhenItChangedOrARedrawAsksForIt) {
  HWND top = Make(u"top", WS_VISIBLE, nullptr);
  std::vector<int> counts;
  // The steps run inside RunLoop and capture by reference, so counts and top have to live until it
  // returns.
  auto count = [&] { counts.push_back(session.PresentCount()); };
  session.Then(count)
      .Press(dev::sim::keys::Char(U'x'))  // nothing changes on the screen
      .Then(count)
      .Then([&] { SetWindowText(top, u"renamed"); })
      .Press(dev::sim::keys::Char(U'x'))
      .Then(count)
      .Redraw()
      .Then(count)
      .Stop();
  RunLoop();
  // The first frame, none for the key, one for the new title on the title
  // bar (the first window's, as nothing else set it), one for the redraw.
  EXPECT_THAT(counts, ElementsAre(1, 1, 2, 3));
}

// 'a' (97) goes to the later window although the focus was set on the earlier one. Once
// SetForegroundWindow has raised that one, 'b' (98) reaches it.
TEST_F(WinsysTest, KeysGoToTheWindowOnTopNotToAFocusBelowIt) {
  HWND below = Make(u"below", WS_VISIBLE, nullptr);
  SetFocus(below);
  HWND above = Make(u"above", WS_VISIBLE, nullptr);
  session.Press(dev::sim::keys::Char(U'a'))
      .Then([&] { SetForegroundWindow(below); })
      .Press(dev::sim::keys::Char(U'b'));
  session.Stop();
  RunLoop();
  EXPECT_THAT(LogOf("above WM_CHAR"), ElementsAre("above WM_CHAR 97"));
  EXPECT_THAT(LogOf("below WM_CHAR"), ElementsAre("below WM_CHAR 98"));
  EXPECT_TRUE(IsWindow(above));
}

}  // namespace
}  // namespace winsys_test
