// Dialogs as the program runs them: a modeless panel offered every message,
// a modal dialog inside it and a message box inside that.
#include "device/winsys/window.h"
#include "tests/case_name.h"
#include "tests/winsys/recorder.h"
#include "tests/winsys/test_dialogs.h"

namespace winsys_test {
namespace {

using ::testing::ElementsAre;
namespace keys = dev::sim::keys;

// The dialog procedures are plain function pointers and can't carry a test's own state, so what
// they learn passes through these three globals. OpenPanel sets g_panel and, through
// WM_INITDIALOG, g_initParam; g_modalResult changes only when the panel's button has run the modal
// dialog to its end.
LPARAM g_initParam;
HWND g_panel;
INT_PTR g_modalResult;

// The record is dereferenced unchecked, so h must be a window that still exists; for one already
// destroyed, use IsWindow.
bool Enabled(HWND h) { return dev::winsys::FindWindowRecord(h)->Enabled(); }

// Procedure of the modal dialog. Its WM_COMMAND handler either stacks a message box on the dialog
// or ends it, and the tests drive both through the keyboard.
BOOL CALLBACK InnerProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: Record("inner", message, wParam); return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kInner) {
        // MessageBox runs its own message loop and returns only once the box is closed, so the log
        // line below marks the moment of closing and not of opening.
        int box = MessageBox(dlg, u"Renew failed", u"Pelmora", MB_ICONSTOP);
        Log().push_back("box returned " + std::to_string(box));
      }
      // 77 is neither a button id used here nor the 0 that the dialog returns when a stop ends it,
      // so finding 77 in the result proves that EndDialog supplied it.
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dlg, 77);
      return TRUE;
    default: return FALSE;
  }
}

// Procedure of the panel that OpenPanel creates. It works with the dlg it is handed and not with
// g_panel, which is still unset or stale while WM_INITDIALOG runs.
BOOL CALLBACK PanelProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      g_initParam = lParam;
      Record("panel", message, wParam);
      // Every control exists by now.
      if (!GetDlgItem(dlg, kReport)) Log().push_back("controls missing");
      // TRUE leaves the initial focus to the dialog manager, which is what the first focus test
      // measures. FALSE would mean that the procedure had placed the focus itself.
      return TRUE;
    case WM_COMMAND:
      Record("panel", message, wParam);
      if (LOWORD(wParam) == kGo) {
        // The call blocks inside this WM_COMMAND handler until the inner dialog ends. Passing dlg
        // as the owner is what disables the panel meanwhile and enables it again afterwards.
        g_modalResult = DialogBoxIndirectParam(nullptr, &kInnerDialog, dlg, InnerProc, 0);
        Log().push_back("modal returned " + std::to_string(g_modalResult));
      }
      // Ends the RunLoop that the test started. The panel is not destroyed here, so its controls
      // can still be queried.
      if (LOWORD(wParam) == IDCANCEL) PostQuitMessage(0);
      return TRUE;
    default: return FALSE;
  }
}

// Creates a fresh main window as the owner on each call. The 42 comes back as the lParam of
// WM_INITDIALOG, before g_panel is assigned.
HWND OpenPanel() {
  g_panel = CreateDialogIndirectParam(nullptr, &kFourKinds, CreateMainWindow(), PanelProc, 42);
  return g_panel;
}

// Looks in the panel opened last, so call OpenPanel first.
HWND Item(WORD id) { return GetDlgItem(g_panel, id); }

TEST_F(WinsysTest, InitDialogRunsInsideTheCallWithTheParameterAndFocusGoesToTheFirstTabStop) {
  HWND panel = OpenPanel();
  ASSERT_NE(panel, nullptr);
  // No loop has run yet, so the message must have been sent during creation; the single entry also
  // shows that it was not sent twice.
  EXPECT_THAT(LogOf("panel WM_INITDIALOG"), ElementsAre("panel WM_INITDIALOG 1"));
  EXPECT_EQ(LogOf("controls missing").size(), 0u);
  EXPECT_EQ(g_initParam, 42);
  EXPECT_EQ(GetFocus(), Item(kList));
  EXPECT_EQ(TextOf(panel), u"Four kinds");
}

// The only tab stop, button 1042, lacks WS_VISIBLE and so cannot take the focus. Edit 1000 has to
// receive it although it is no tab stop.
TEST_F(WinsysTest, WithoutATabStopTheFirstVisibleControlTakesTheFocus) {
  const DLGITEMTEMPLATE items[] = {
      {WS_CHILD | WS_TABSTOP, 0, 0, 0, 9, 6, 1042, u"BUTTON", u""},
      {kControl | ES_MULTILINE | ES_READONLY | WS_VSCROLL, 0, 4, 9, 141, 156, 1000, u"EDIT", u""},
  };
  const DLGTEMPLATE report{
      WS_POPUP | WS_VISIBLE, 0, 2, 0, 0, 150, 173, nullptr, nullptr, u"", 8, u"Tahoma", items};
  // The lambda captures nothing, which is what lets it convert to a dialog procedure. It answers
  // TRUE to WM_INITDIALOG so that the choice of focus stays with the dialog manager.
  HWND dlg = CreateDialogIndirectParam(
      nullptr, &report, nullptr, [](HWND, UINT m, WPARAM, LPARAM) -> BOOL { return m == WM_INITDIALOG; }, 0);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 1000));
}

// One row of the keyboard table: keys are pressed in order on a newly opened panel, whose focus
// starts on kList.
struct KeyCase {
  const char* what;
  std::vector<dev::screen::Key> keys;
  WORD focus;                         // the control focused afterwards
  // An empty list is a check too: neither command may have arrived.
  std::vector<std::string> commands;  // the panel's OK and cancel commands
};
// GoogleTest finds this overload by the argument's type and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }

class DialogKeys : public WinsysTest, public ::testing::WithParamInterface<KeyCase> {};

// The script is queued first and played while RunLoop pumps messages, so nothing has been pressed
// when the loop starts.
TEST_P(DialogKeys, FollowTheDialogManagersRules) {
  const KeyCase& c = GetParam();
  OpenPanel();
  for (const auto& k : c.keys) session.Press(k);
  // The focus is checked from within the script, after the last key and before the stop. Stop is
  // needed because the cases without Esc post no quit message and the loop would not end.
  session.Then([&] { EXPECT_EQ(GetFocus(), Item(c.focus)) << c.what; }).Stop();
  RunLoop(g_panel);
  std::vector<std::string> commands;
  // rfind with position 0 is a starts-with test. The blank after the id matters: without it "panel
  // WM_COMMAND 1" would also match the button's "panel WM_COMMAND 101 0". Other notifications of
  // the controls are left out this way.
  for (const auto& l : LogOf("panel WM_COMMAND"))
    if (l.rfind("panel WM_COMMAND 1 ", 0) == 0 || l.rfind("panel WM_COMMAND 2 ", 0) == 0)
      commands.push_back(l);
  EXPECT_EQ(commands, c.commands) << c.what;
}

// The ring is kList, kGo, kField and back to kList, so three Tabs return to the start and one
// Shift+Tab from the start lands on kField. In the case of arrows on the list and the field, Down
// and Right leave the focus on kList, Shift+Tab moves it to kField, and Left and Up leave it
// there.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogKeys,
    ::testing::Values(
        // The hidden button and the report without a tab stop are passed over.
        KeyCase{"tab", {keys::Tab}, kGo, {}}, KeyCase{"tab twice", {keys::Tab, keys::Tab}, kField, {}},
        KeyCase{"tab wraps", {keys::Tab, keys::Tab, keys::Tab}, kList, {}},
        KeyCase{"shift+tab wraps back", {keys::ShiftTab}, kField, {}},
        // Arrows move on from a button, and stay with the list and the field.
        KeyCase{"down from the button", {keys::Tab, keys::Down}, kField, {}},
        KeyCase{"right from the button", {keys::Tab, keys::Right}, kField, {}},
        KeyCase{"up from the button", {keys::Tab, keys::Up}, kList, {}},
        KeyCase{"left from the button", {keys::Tab, keys::Left}, kList, {}},
        KeyCase{"arrows on the list and the field",
                {keys::Down, keys::Right, keys::ShiftTab, keys::Left, keys::Up},
                kField,
                {}},
        // Enter is the list's own (it opens it, then picks), and off a
        // button of a dialog that shows no "ok" it is nothing.
        KeyCase{"enter on the list", {keys::Enter, keys::Enter}, kList, {}},
        KeyCase{"esc is cancel", {keys::Escape}, kList, {"panel WM_COMMAND 2 0"}},
        KeyCase{"enter on the edit field", {keys::Tab, keys::Tab, keys::Enter}, kField, {}}),
    test::CaseName());

// Uses a procedure that only records, so a press of the button opens no modal dialog that would
// swallow the keys that follow.
TEST_F(WinsysTest, EnterAndSpaceAndATapPressTheButton) {
  const DLGTEMPLATE noModal = kFourKinds;  // the button opens nothing here
  HWND panel = CreateDialogIndirectParam(
      nullptr, &noModal, nullptr,
      [](HWND, UINT m, WPARAM w, LPARAM) -> BOOL {
        if (m == WM_COMMAND) Record("panel", m, w);
        // The closing Escape arrives as IDCANCEL and ends the loop, so this script needs no Stop.
        if (m == WM_COMMAND && LOWORD(w) == IDCANCEL) PostQuitMessage(0);
        return m == WM_INITDIALOG || m == WM_COMMAND;
      },
      0);
  session.Press(keys::Tab).Press(keys::Enter).Press(keys::Space).Tap("Go").Press(keys::Escape);
  RunLoop(panel);
  // 101 is the button's id and 0 is BN_CLICKED. Enter, Space and the tap give one entry each,
  // three in all; Escape is logged under id 2 and does not count.
  EXPECT_EQ(LogOf("panel WM_COMMAND 101 0").size(), 3u);
}

// The whole script is queued before the single RunLoop. Its later steps are played by the nested
// loops of the modal dialog and the message box, which is why the checks sit in Then callbacks
// between the key presses.
TEST_F(WinsysTest, ModalDialogAndMessageBoxNestAndGiveEverythingBack) {
  OpenPanel();
  HWND inner = nullptr;
  session.Press(keys::Tab)
      .Press(keys::Enter)  // the panel's button opens the modal dialog
      .Then([&] {
        // DialogBoxIndirectParam gives out no handle while the dialog is up, so the window is
        // found as the parent of its focused button.
        inner = GetParent(GetFocus());
        EXPECT_EQ(TextOf(inner), u"Inner");
        EXPECT_FALSE(Enabled(g_panel));
      })
      .Press(keys::Enter)  // its button opens the message box
      .Then([&] {
        EXPECT_FALSE(Enabled(inner));
        EXPECT_NE(session.ScreenText().find("Renew failed"), std::string::npos);
      })
      .Press(keys::Space)  // closes the box
      .Then([&] {
        EXPECT_TRUE(Enabled(inner));
        EXPECT_EQ(GetFocus(), GetDlgItem(inner, kInner));
      })
      .Press(keys::Escape)  // ends the modal dialog with 77
      .Then([&] {
        // Ending the dialog destroys it, enables its owner and returns the focus to the button
        // that opened it, all before the next scripted key.
        EXPECT_FALSE(IsWindow(inner));
        EXPECT_TRUE(Enabled(g_panel));
        EXPECT_EQ(GetFocus(), Item(kGo));
      })
      .Press(keys::Escape);
  RunLoop(g_panel);
  // 1 is IDOK, the box's answer when Space presses its button.
  EXPECT_THAT(LogOf("box"), ElementsAre("box returned 1"));
  EXPECT_EQ(g_modalResult, 77);
  ASSERT_EQ(session.MessageBoxes().size(), 1u);
  // The inner dialog is gone by now; its handle is only compared as a value here.
  EXPECT_EQ(session.MessageBoxes()[0].owner, inner);
  EXPECT_EQ(session.MessageBoxes()[0].text, u"Renew failed");
  EXPECT_EQ(session.MessageBoxes()[0].caption, u"Pelmora");
  // MB_ICONSTOP is 16 and MB_OK adds 0.
  EXPECT_EQ(session.MessageBoxes()[0].style, 16u);
}

// Three loops are on the stack when the stop comes: RunLoop, the modal dialog's and the message
// box's. Each has to return for the one outside it to notice the quit, or the test would hang.
TEST_F(WinsysTest, AStopInsideNestedLoopsUnwindsThemInOrder) {
  OpenPanel();
  session.Press(keys::Tab).Press(keys::Enter).Press(keys::Enter).Stop();
  EXPECT_EQ(RunLoop(g_panel), 0);
  // The box returns first, then the modal dialog (not ended by EndDialog),
  // then the program's own loop sees the quit message.
  std::vector<std::string> unwound;
  // Filters the whole log and does not query each prefix on its own, because the order between the
  // two kinds of line is the point.
  for (const auto& l : Log())
    if (l.rfind("box", 0) == 0 || l.rfind("modal", 0) == 0) unwound.push_back(l);
  EXPECT_THAT(unwound, ElementsAre("box returned 1", "modal returned 0"));
  EXPECT_TRUE(session.Finished());
}

// Records clicks only, so that the notifications a list or field sends with other codes stay out
// of the comparison. Esc passes the filter because its command carries 0 in the high word, the
// value of BN_CLICKED.
BOOL CALLBACK RecordingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) Record("dlg", message, wParam);
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) PostQuitMessage(0);
  return message == WM_INITDIALOG || message == WM_COMMAND;
}

// One row of the table of lost focus: open dialog, focus the control focused, run act on it, then
// compare both the focus and what the keyboard reaches.
struct LeaveCase {
  const char* what;
  const DLGTEMPLATE* dialog;
  WORD focused;
  std::function<void(HWND dlg)> act;
  WORD expected;                    // the control focused afterwards; 0: the dialog itself
  std::vector<std::string> pressed;  // what Space and then Esc send
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.what; }

class FocusLeaves : public WinsysTest, public ::testing::WithParamInterface<LeaveCase> {};

// Checks the focus twice over: by GetFocus, and by what Space and Esc really trigger.
TEST_P(FocusLeaves, AControlHiddenOrDisabled) {
  const LeaveCase& c = GetParam();
  HWND dlg = CreateDialogIndirectParam(nullptr, c.dialog, nullptr, RecordingProc, 0);
  // Set explicitly because some cases start on a control that creation would not choose, such as
  // kReport, which is no tab stop.
  SetFocus(GetDlgItem(dlg, c.focused));
  // No loop is running yet, so the focus has to move within ShowWindow or EnableWindow itself and
  // not on some later message.
  c.act(dlg);
  EXPECT_EQ(GetFocus(), c.expected ? GetDlgItem(dlg, c.expected) : dlg) << c.what;
  // Space yields a command only if a button holds the focus. Escape ends the loop through
  // RecordingProc, and so has to work even when the dialog itself has the focus.
  session.Press(keys::Space).Press(keys::Escape);
  RunLoop(dlg);
  EXPECT_EQ(LogOf("dlg"), c.pressed) << c.what;
}

// Captures id by value, since the lambda is stored in a LeaveCase and runs long after this call
// has returned.
auto Hide(WORD id) {
  return [id](HWND dlg) { ShowWindow(GetDlgItem(dlg, id), SW_HIDE); };
}
auto Disable(WORD id) {
  return [id](HWND dlg) { EnableWindow(GetDlgItem(dlg, id), FALSE); };
}

// Space presses a focused button and is nothing elsewhere; Esc is cancel.
const std::vector<std::string> kCancelOnly = {"dlg WM_COMMAND 2 0"},
                               kGoThenCancel = {"dlg WM_COMMAND 101 0", "dlg WM_COMMAND 2 0"};

// The tab stops in order: list, Go, field; the hidden button and the
// report (no tab stop) lie after them.
INSTANTIATE_TEST_SUITE_P(
    Cases, FocusLeaves,
    ::testing::Values(
        LeaveCase{"hide the focused button", &kFourKinds, kGo, Hide(kGo), kField, kCancelOnly},
        LeaveCase{"disable the focused button", &kFourKinds, kGo, Disable(kGo), kField, kCancelOnly},
        LeaveCase{"hide the last tab stop", &kFourKinds, kField, Hide(kField), kList, kCancelOnly},
        LeaveCase{"hide a focus without a tab stop", &kFourKinds, kReport, Hide(kReport), kList, kCancelOnly},
        LeaveCase{"disable another control", &kFourKinds, kGo, Disable(kField), kGo, kGoThenCancel},
        LeaveCase{"hide the only control", &kInnerDialog, kInner, Hide(kInner), 0, kCancelOnly}),
    test::CaseName());

// The button is hidden while the modal dialog has the focus, so hiding it moves nothing on the
// panel. Only the return from the dialog finds that the remembered control can no longer take the
// focus.
TEST_F(WinsysTest, AModalDialogGivesTheFocusBackToAControlThatCanStillTakeIt) {
  HWND panel = CreateDialogIndirectParam(nullptr, &kFourKinds, nullptr, RecordingProc, 0);
  SetFocus(GetDlgItem(panel, kGo));
  // While the modal dialog is up, the control that had the focus goes.
  session.Then([&] { ShowWindow(GetDlgItem(panel, kGo), SW_HIDE); }).Press(keys::Escape);
  // The dialog's own loop plays the script, so no RunLoop is needed; Escape ends it through
  // InnerProc.
  DialogBoxIndirectParam(nullptr, &kInnerDialog, panel, InnerProc, 0);
  // The fallback is the first tab stop, kList. Hiding the button while it is focused goes on to
  // the next one, kField.
  EXPECT_EQ(GetFocus(), GetDlgItem(panel, kList));
}

struct BoxCase {
  const char* what;
  std::function<void(dev::sim::Session&)> close;
};
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.what; }

class MessageBoxClose : public WinsysTest, public ::testing::WithParamInterface<BoxCase> {};

// Every way of closing gives IDOK, Esc included, as the box has no button but OK.
TEST_P(MessageBoxClose, AnswersOk) {
  HWND main = CreateMainWindow();
  // Has to come before MessageBox, which blocks until the queued input closes it.
  GetParam().close(session);
  EXPECT_EQ(MessageBox(main, u"GetAdaptersInfo failed with error 5\n", u"Pelmora", MB_ICONSTOP), IDOK)
      << GetParam().what;
  // Shows that the box consumed the whole script and did not return early.
  EXPECT_TRUE(session.Finished()) << GetParam().what;
  EXPECT_TRUE(Enabled(main));
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageBoxClose,
                         ::testing::Values(BoxCase{"enter", [](auto& s) { s.Press(keys::Enter); }},
                                           BoxCase{"space", [](auto& s) { s.Press(keys::Space); }},
                                           BoxCase{"esc", [](auto& s) { s.Press(keys::Escape); }},
                                           BoxCase{"tap", [](auto& s) { s.Tap("[ OK ]"); }}),
                         test::CaseName());

TEST_F(WinsysTest, AMessageBoxShowsCaptionIconAndWrappedLines) {
  HWND main = CreateMainWindow();
  // Seventy letters with a blank at index 30 make words of 30 and 39 letters, too long together
  // for one line of the box.
  std::u16string longLine(70, u'w');
  longLine[30] = u' ';
  std::u16string text = u"first line\nsecond line\n" + longLine;
  // Queued ahead of the call, so the picture is taken while the box is open, before Enter closes
  // it.
  session.Snapshot("stop").Press(keys::Enter);
  MessageBox(main, text.c_str(), u"Pelmora", MB_ICONSTOP);
  session.Snapshot("plain").Press(keys::Enter);
  MessageBox(main, u"SHCreateMenuBar Failed", u"Error", MB_OK);
  std::string plain = session.Shot("plain");
  EXPECT_NE(plain.find("┌─ Error ─"), std::string::npos) << plain;
  EXPECT_NE(plain.find("│ SHCreateMenuBar Failed"), std::string::npos) << plain;
  // MB_OK alone asks for no icon, so the marker must be absent and the text starts right after the
  // border.
  EXPECT_EQ(plain.find("(X)"), std::string::npos) << plain;
  std::string stop = session.Shot("stop");
  EXPECT_NE(stop.find("┌─ Pelmora ─"), std::string::npos) << stop;
  EXPECT_NE(stop.find("(X) first line"), std::string::npos) << stop;
  // Further lines are indented by four blanks, the width of "(X) ", so that they align with the
  // first.
  EXPECT_NE(stop.find("    second line"), std::string::npos) << stop;
  EXPECT_NE(stop.find(" " + std::string(30, 'w') + " "), std::string::npos) << stop;  // cut at the blank
  EXPECT_NE(stop.find(" " + std::string(39, 'w') + " "), std::string::npos) << stop;
  EXPECT_NE(stop.find("[ OK ]"), std::string::npos);
}

struct LongBoxCase {
  const char* what;
  std::function<void(dev::sim::Session&)> scroll;
  // Counted from 1, so 1 means not scrolled.
  int first;  // the first line shown afterwards
};
void PrintTo(const LongBoxCase& c, std::ostream* os) { *os << c.what; }

class LongMessageBox : public WinsysTest, public ::testing::WithParamInterface<LongBoxCase> {};

// Thirty lines, eighteen shown at once: the rest scrolls into view.
TEST_P(LongMessageBox, ScrollsItsText) {
  const LongBoxCase& c = GetParam();
  HWND main = CreateMainWindow();
  std::u16string text;
  // Labels each line with one character: 1 gives A, 26 gives Z, and 27 to 30 run on through the
  // characters after Z up to ^. The cast is needed because the sum is an int.
  for (int i = 1; i <= 30; ++i) text += u"line " + std::u16string(1, static_cast<char16_t>(u'@' + i)) + u"\n";
  session.Snapshot("start");
  c.scroll(session);
  session.Snapshot("scrolled").Press(keys::Space);
  EXPECT_EQ(MessageBox(main, text.c_str(), u"Pelmora", MB_OK), IDOK) << c.what;
  EXPECT_TRUE(session.Finished()) << c.what;
  std::string start = session.Shot("start");
  EXPECT_NE(start.find("│ line A"), std::string::npos) << start;
  // R is the 18th letter and S the 19th, so this pair pins the number of visible lines at exactly
  // eighteen.
  EXPECT_NE(start.find("│ line R"), std::string::npos) << start;
  EXPECT_EQ(start.find("line S"), std::string::npos) << start;
  EXPECT_NE(start.find("[ OK ]"), std::string::npos) << start;
  std::string scrolled = session.Shot("scrolled");
  for (int i = 1; i <= 30; ++i) {
    std::string line = "│ line " + std::string(1, static_cast<char>('@' + i)) + " ";
    bool shown = i >= c.first && i < c.first + 18;
    EXPECT_EQ(scrolled.find(line) != std::string::npos, shown) << c.what << ": " << line << "\n" << scrolled;
  }
  EXPECT_NE(scrolled.find("█│"), std::string::npos) << scrolled;  // the bar's thumb
}

// The box's text rows: 1 + 1 to 18 + 1 of the screen, its OK button below.
INSTANTIATE_TEST_SUITE_P(
    Cases, LongMessageBox,
    ::testing::Values(LongBoxCase{"down", [](auto& s) { s.Press(keys::Down).Press(keys::Down); }, 3},
                      LongBoxCase{"up at the top", [](auto& s) { s.Press(keys::Up); }, 1},
                      LongBoxCase{"page down", [](auto& s) { s.Press(keys::PageDown); }, 13},
                      LongBoxCase{"end", [](auto& s) { s.Press(keys::End); }, 13},
                      LongBoxCase{"end, home", [](auto& s) { s.Press(keys::End).Press(keys::Home); }, 1},
                      LongBoxCase{"wheel over the text", [](auto& s) { s.Wheel(40, 5, 4); }, 5},
                      LongBoxCase{"wheel over OK", [](auto& s) { s.Wheel(40, 21, 2); }, 3}),
    test::CaseName());

// With nothing to scroll, Down and End must change no cell of the screen, and no scroll bar thumb
// may be drawn.
TEST_F(WinsysTest, AShortMessageBoxLeavesTheArrowsAlone) {
  HWND main = CreateMainWindow();
  session.Snapshot("before").Press(keys::Down).Press(keys::End).Snapshot("after").Press(keys::Enter);
  MessageBox(main, u"SHCreateMenuBar Failed", u"Error", MB_OK);
  EXPECT_EQ(session.Shot("before"), session.Shot("after"));
  EXPECT_EQ(session.Shot("after").find("█"), std::string::npos);
}

}  // namespace
}  // namespace winsys_test
