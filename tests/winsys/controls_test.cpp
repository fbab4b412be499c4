// The controls through their messages, keys, taps and the wheel.
#include "device/core/tick_hooks.h"
#include "device/winsys/canvas.h"
#include "device/winsys/winsys.h"
#include "tests/case_name.h"
#include "tests/winsys/recorder.h"
#include "tests/winsys/test_dialogs.h"

namespace winsys_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
namespace keys = dev::sim::keys;

BOOL CALLBACK QuietProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == kList) Log().push_back(std::to_string(HIWORD(wParam)));
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) PostQuitMessage(0);
  return message == WM_INITDIALOG || message == WM_COMMAND;
}

HWND Dialog() { return CreateDialogIndirectParam(nullptr, &kFourKinds, nullptr, QuietProc, 0); }

LRESULT Send(HWND dlg, UINT message, WPARAM wParam, const char16_t* text = nullptr) {
  return SendDlgItemMessage(dlg, kList, message, wParam, reinterpret_cast<LPARAM>(text));
}

std::u16string Entry(HWND dlg, int index) {
  WCHAR buffer[64] = u"";
  Send(dlg, CB_GETLBTEXT, static_cast<WPARAM>(index), buffer);
  return buffer;
}

TEST_F(WinsysTest, ComboBoxKeepsItsEntriesAndSelection) {
  HWND dlg = Dialog();
  EXPECT_EQ(Send(dlg, CB_GETCURSEL, 0), -1);
  EXPECT_EQ(Send(dlg, CB_SETCURSEL, 0), CB_ERR);  // empty: nothing to select
  EXPECT_EQ(Send(dlg, CB_ADDSTRING, 0, u"wlan0"), 0);
  EXPECT_EQ(Send(dlg, CB_ADDSTRING, 0, u"eth0"), 1);  // no sort: insertion order
  EXPECT_EQ(Send(dlg, CB_ADDSTRING, 0, nullptr), CB_ERR);
  EXPECT_EQ(Send(dlg, CB_GETCOUNT, 0), 2);
  EXPECT_EQ(Entry(dlg, 1), u"eth0");
  EXPECT_EQ(Send(dlg, CB_GETLBTEXTLEN, 0), 5);
  EXPECT_EQ(Send(dlg, CB_GETLBTEXT, 2), CB_ERR);
  EXPECT_EQ(Send(dlg, CB_SETCURSEL, 1), 1);
  EXPECT_EQ(Send(dlg, CB_GETCURSEL, 0), 1);
  EXPECT_EQ(Send(dlg, CB_SETCURSEL, 2), CB_ERR);
  EXPECT_EQ(Send(dlg, CB_GETCURSEL, 0), -1);  // an index out of range clears the selection
  EXPECT_EQ(Send(dlg, CB_SETCURSEL, static_cast<WPARAM>(-1)), CB_ERR);
  // Setting the selection by message notifies nobody.
  EXPECT_TRUE(LogOf("1").empty());
}

TEST_F(WinsysTest, ASortedComboBoxInsertsInOrder) {
  DLGITEMTEMPLATE item = kFourKindsItems[0];
  item.style |= CBS_SORT;
  DLGTEMPLATE t{WS_POPUP, 0, 1, 0, 0, 100, 50, nullptr, nullptr, u"", 8, u"Tahoma", &item};
  HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, QuietProc, 0);
  EXPECT_EQ(Send(dlg, CB_ADDSTRING, 0, u"wlan0"), 0);
  EXPECT_EQ(Send(dlg, CB_ADDSTRING, 0, u"Eth0"), 0);
  EXPECT_EQ(Send(dlg, CB_ADDSTRING, 0, u"usb0"), 1);
  EXPECT_EQ(Entry(dlg, 0), u"Eth0");
  EXPECT_EQ(Entry(dlg, 2), u"wlan0");
}

struct ComboCase {
  const char* what;
  std::function<void(dev::sim::Session&)> act;
  std::vector<std::string> notifications;
  int selection;
};
void PrintTo(const ComboCase& c, std::ostream* os) { *os << c.what; }

class ComboNotifications : public WinsysTest, public ::testing::WithParamInterface<ComboCase> {};

// The list holds a, b, c with a selected; the list has the focus.
TEST_P(ComboNotifications, ReachTheParent) {
  const ComboCase& c = GetParam();
  HWND dlg = Dialog();
  for (const char16_t* e : {u"a", u"b", u"c"}) Send(dlg, CB_ADDSTRING, 0, e);
  Send(dlg, CB_SETCURSEL, 0);
  Log().clear();
  c.act(session);
  session.Then([&] { EXPECT_EQ(Send(dlg, CB_GETDROPPEDSTATE, 0), FALSE) << c.what; });
  session.Tap("Label").Press(keys::Escape);  // a tap on the label takes nothing
  RunLoop(dlg);
  EXPECT_THAT(Log(), ElementsAreArray(c.notifications)) << c.what;
  EXPECT_EQ(Send(dlg, CB_GETCURSEL, 0), c.selection) << c.what;
}

const std::string kSel = "1", kSetFocus = "3", kKillFocus = "4", kDrop = "7", kClose = "8";

INSTANTIATE_TEST_SUITE_P(
    Cases, ComboNotifications,
    ::testing::Values(
        ComboCase{"down", [](auto& s) { s.Press(keys::Down).Press(keys::Down); }, {kSel, kSel}, 2},
        ComboCase{"up at the top", [](auto& s) { s.Press(keys::Up); }, {}, 0},
        ComboCase{"f4, down, enter",
                  [](auto& s) { s.Press(keys::F4).Press(keys::Down).Press(keys::Enter); },
                  {kDrop, kClose, kSel},
                  1},
        // Enter opens the closed list and takes the highlighted entry of the open one.
        ComboCase{"enter, down, enter",
                  [](auto& s) { s.Press(keys::Enter).Press(keys::Down).Press(keys::Enter); },
                  {kDrop, kClose, kSel},
                  1},
        ComboCase{"enter, enter keeps the choice",
                  [](auto& s) { s.Press(keys::Enter).Press(keys::Enter); },
                  {kDrop, kClose},
                  0},
        ComboCase{"alt+down, down, esc",
                  [](auto& s) { s.Press(keys::AltDown).Press(keys::Down).Press(keys::Escape); },
                  {kDrop, kClose},
                  0},
        ComboCase{"open, tab away",
                  [](auto& s) { s.Press(keys::F4).Press(keys::Tab); },
                  {kDrop, kClose, kKillFocus},
                  0},
        ComboCase{"tab away and back",
                  [](auto& s) { s.Press(keys::Tab).Press(keys::ShiftTab); },
                  {kKillFocus, kSetFocus},
                  0},
        // The box is at column 2 of row 1 (a centred dialog from row 1,
        // column 1); its list opens below it: entry c on row 4.
        ComboCase{"tap, tap an entry", [](auto& s) { s.Tap(2, 1).Tap(2, 4); }, {kDrop, kClose, kSel}, 2},
        ComboCase{"tap twice closes", [](auto& s) { s.Tap(2, 1).Tap(2, 1); }, {kDrop, kClose}, 0},
        ComboCase{"tap outside closes", [](auto& s) { s.Tap(2, 1).Tap(60, 15); }, {kDrop, kClose}, 0},
        // A typed letter: the next entry that starts with it, round the end.
        ComboCase{"type c", [](auto& s) { s.Press(keys::Char(U'c')); }, {kSel}, 2},
        ComboCase{"type B", [](auto& s) { s.Press(keys::Char(U'B')); }, {kSel}, 1},
        ComboCase{"type a on a", [](auto& s) { s.Press(keys::Char(U'a')); }, {}, 0},
        ComboCase{"type x", [](auto& s) { s.Press(keys::Char(U'x')); }, {}, 0},
        ComboCase{"open, type c, enter",
                  [](auto& s) { s.Press(keys::F4).Press(keys::Char(U'c')).Press(keys::Enter); },
                  {kDrop, kClose, kSel},
                  2}),
    test::CaseName());

// Letters typed in quick succession spell the start of an entry, and the
// list goes to the first that starts with them; after a pause a letter
// starts a new word; one letter again steps to the next entry with it.
TEST_F(WinsysTest, TypedLettersGoToTheFirstEntryThatStartsWithThem) {
  HWND dlg = Dialog();
  for (const char16_t* e : {u"bn0a", u"bn0b", u"bn1a", u"bn10a", u"bn10b", u"eth0", u"eth1"})
    Send(dlg, CB_ADDSTRING, 0, e);
  Send(dlg, CB_SETCURSEL, 4);
  struct Step {
    uint32_t tick;
    char32_t letter;
    int selection;
  };
  const Step steps[] = {
      {1000, U'b', 0},  // the next entry with b, round the end
      {1100, U'N', 0},  {1200, U'1', 2}, {1300, U'0', 3},
      {3000, U'e', 5},  // after a pause: a new word
      {3100, U'e', 6},  // the same letter again: the next entry with it
      {3200, U'e', 5},  {5000, U'x', 5}, {7000, U'b', 0}, {7100, U'n', 0}, {7200, U'9', 0},
  };
  std::vector<int> seen;
  for (const Step& step : steps) {
    session.Then([tick = step.tick] { dev::core::tick::Set(tick); })
        .Press(keys::Char(step.letter))
        .Then([&] { seen.push_back(static_cast<int>(Send(dlg, CB_GETCURSEL, 0))); });
  }
  // In the open list the highlight moves, and Enter takes it.
  session.Then([] { dev::core::tick::Set(9000); })
      .Press(keys::F4)
      .Press(keys::Char(U'b'))
      .Press(keys::Char(U'n'))
      .Press(keys::Char(U'1'))
      .Press(keys::Char(U'0'))
      .Press(keys::Enter)
      .Press(keys::Escape);
  RunLoop(dlg);
  dev::core::tick::UseClock();
  std::vector<int> want;
  for (const Step& step : steps) want.push_back(step.selection);
  EXPECT_EQ(seen, want);
  EXPECT_EQ(Send(dlg, CB_GETCURSEL, 0), 3);
}

TEST_F(WinsysTest, AnOpenListShowsItsEntriesBelowOrAboveTheBox) {
  HWND dlg = Dialog();
  for (const char16_t* e : {u"eth0", u"wlan0"}) Send(dlg, CB_ADDSTRING, 0, e);
  Send(dlg, CB_SETCURSEL, 1);
  session.Press(keys::F4).Snapshot("below").Press(keys::Escape).Press(keys::Escape);
  RunLoop(dlg);
  EXPECT_EQ(Send(dlg, CB_GETCURSEL, 0), 1);
  // The box on row 1 (a centred dialog from row 1, column 1), its entries
  // below it, the chosen one highlighted.
  std::string below = session.Shot("below");
  EXPECT_NE(below.find("\n  wlan0" + std::string(24, ' ') + "▼    [     Go      ]\n  eth0\n  wlan0\n"),
            std::string::npos)
      << below;

  const DLGITEMTEMPLATE low[] = {
      {kControl | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 0, 160, 60, 30, kList, u"COMBOBOX", u""}};
  DLGTEMPLATE t{WS_POPUP | WS_VISIBLE, 0, 1, 0, 0, 160, 176, nullptr, nullptr, u"", 8, u"Tahoma", low};
  HWND bottom = CreateDialogIndirectParam(nullptr, &t, nullptr, QuietProc, 0);
  for (const char16_t* e : {u"one", u"two", u"three"}) Send(bottom, CB_ADDSTRING, 0, e);
  Send(bottom, CB_SHOWDROPDOWN, TRUE);
  dev::winsys::Canvas frame = dev::winsys::ComposeFrame();
  // The box is on row 21, the last above the menu bar: the list opens above.
  EXPECT_EQ(CellText(frame, 0, 18, 3), "one");
  EXPECT_EQ(CellText(frame, 0, 20, 5), "three");
  EXPECT_EQ(frame.at(0, 18).look, dev::winsys::Look::ListSelected);
}

struct ListCase {
  const char* what;
  std::function<void(dev::sim::Session&)> act;  // on the open list
  std::string firstShown;                       // the entry on the list's first row
  int picked;                                   // the choice after Enter
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.what; }

class LongList : public WinsysTest, public ::testing::WithParamInterface<ListCase> {};

// Thirty entries; the list opens below the box on row 1 with 21 rows.
TEST_P(LongList, MovesByPagesAndEndsAndScrollsByTheWheel) {
  const ListCase& c = GetParam();
  HWND dlg = Dialog();
  std::vector<std::u16string> entries;
  for (int i = 0; i < 30; ++i)
    entries.push_back(u"entry " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
  for (const auto& e : entries) Send(dlg, CB_ADDSTRING, 0, e.c_str());
  Send(dlg, CB_SETCURSEL, 0);
  session.Press(keys::F4);
  c.act(session);
  session.Then([&] { EXPECT_EQ(CellText(session.Screen(), 2, 2, 7), c.firstShown) << c.what; })
      .Press(keys::Enter)
      .Press(keys::Escape);
  RunLoop(dlg);
  EXPECT_EQ(Send(dlg, CB_GETCURSEL, 0), c.picked) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongList,
    ::testing::Values(ListCase{"end", [](auto& s) { s.Press(keys::End); }, "entry J", 29},
                      ListCase{"end, home", [](auto& s) { s.Press(keys::End).Press(keys::Home); }, "entry A",
                               0},
                      ListCase{"page down", [](auto& s) { s.Press(keys::PageDown); }, "entry B", 21},
                      ListCase{"page down, page up",
                               [](auto& s) { s.Press(keys::PageDown).Press(keys::PageUp); }, "entry A", 0},
                      ListCase{"wheel over the list", [](auto& s) { s.Wheel(5, 10, 3); }, "entry D", 0},
                      ListCase{"wheel past the end", [](auto& s) { s.Wheel(5, 10, 50); }, "entry J", 0},
                      ListCase{"wheel elsewhere", [](auto& s) { s.Wheel(60, 10, 3); }, "entry A", 0}),
    test::CaseName());

constexpr int kReportRows = 5;  // 40 units high

std::u16string Report(int lines) {
  std::u16string text;
  for (int i = 0; i < lines; ++i) {
    text += u"line " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    if (i == 0) text += std::u16string(80, u'-') + u"end";
    text += u"\r\n";
  }
  return text;
}

struct ScrollCase {
  const char* what;
  std::function<void(dev::sim::Session&)> act;
  int firstLine;
};
void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.what; }

class EditScrolling : public WinsysTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(EditScrolling, MovesTheView) {
  const ScrollCase& c = GetParam();
  HWND dlg = Dialog();
  std::u16string text = Report(20);
  SetDlgItemText(dlg, kReport, text.c_str());
  SetFocus(GetDlgItem(dlg, kReport));
  c.act(session);
  session.Press(keys::Escape);
  RunLoop(dlg);
  EXPECT_EQ(SendDlgItemMessage(dlg, kReport, EM_GETFIRSTVISIBLELINE, 0, 0), c.firstLine) << c.what;
}

// 21 lines (the last one empty after the final line end), 5 of them shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditScrolling,
    ::testing::Values(ScrollCase{"down", [](auto& s) { s.Press(keys::Down).Press(keys::Down); }, 2},
                      ScrollCase{"up at the top", [](auto& s) { s.Press(keys::Up); }, 0},
                      ScrollCase{"page down", [](auto& s) { s.Press(keys::PageDown); }, kReportRows},
                      ScrollCase{"end", [](auto& s) { s.Press(keys::End); }, 21 - kReportRows},
                      ScrollCase{"end, page down", [](auto& s) { s.Press(keys::End).Press(keys::PageDown); },
                                 21 - kReportRows},
                      ScrollCase{"end, home", [](auto& s) { s.Press(keys::End).Press(keys::Home); }, 0},
                      ScrollCase{"wheel", [](auto& s) { s.Wheel(10, 8, 3); }, 3},
                      // The bar: column 51, rows 6 to 10, its thumb on row 6 at the top.
                      ScrollCase{"tap below the thumb", [](auto& s) { s.Tap(51, 9); }, kReportRows},
                      ScrollCase{"tap on the thumb", [](auto& s) { s.Tap(51, 6); }, 0},
                      ScrollCase{"end, tap above the thumb", [](auto& s) { s.Press(keys::End).Tap(51, 6); },
                                 21 - 2 * kReportRows},
                      ScrollCase{"tap on the text", [](auto& s) { s.Tap(50, 9); }, 0},
                      ScrollCase{"wheel back", [](auto& s) { s.Wheel(10, 8, 3).Wheel(10, 8, -1); }, 2}),
    test::CaseName());

TEST_F(WinsysTest, AReportFieldSplitsAtLineEndsScrollsSidewaysAndShowsItsBar) {
  HWND dlg = Dialog();
  std::u16string text = Report(20);
  SetDlgItemText(dlg, kReport, text.c_str());
  EXPECT_EQ(SendDlgItemMessage(dlg, kReport, EM_GETLINECOUNT, 0, 0), 21);
  SetFocus(GetDlgItem(dlg, kReport));
  session.Snapshot("start");
  for (int i = 0; i < 40; ++i) session.Press(keys::Right);
  session.Snapshot("right").Press(keys::Escape);
  RunLoop(dlg);
  // The field: column 2, rows 6 to 10 (y 40, 40 high, in a dialog from row 1).
  std::string start = session.Shot("start");
  EXPECT_NE(start.find("line A-----"), std::string::npos) << start;
  EXPECT_NE(start.find("line E"), std::string::npos);
  EXPECT_EQ(start.find("line F"), std::string::npos);  // long lines are not wrapped, rows end at 5
  EXPECT_NE(start.find("█"), std::string::npos);       // the bar's thumb
  std::string right = session.Shot("right");
  EXPECT_EQ(right.find("line A"), std::string::npos) << right;
  EXPECT_NE(right.find("--end"), std::string::npos) << right;
}

struct TabCase {
  const char* what;
  std::u16string line;
  std::string drawn;  // the field's first row
};
void PrintTo(const TabCase& c, std::ostream* os) { *os << c.what; }

class ReportTabs : public WinsysTest, public ::testing::WithParamInterface<TabCase> {};

// The report field: column 2, row 6, 49 columns of text beside its bar.
TEST_P(ReportTabs, StopEveryEightColumns) {
  HWND dlg = Dialog();
  SetDlgItemText(dlg, kReport, (GetParam().line + u"\r\nnext").c_str());
  dev::winsys::Canvas frame = dev::winsys::ComposeFrame();
  std::string row = CellText(frame, 2, 6, 49);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  EXPECT_EQ(row, GetParam().drawn);
  EXPECT_EQ(CellText(frame, 2, 7, 4), "next");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportTabs,
    ::testing::Values(TabCase{"label and value", u"  Host Name:\thandheld", "  Host Name:    handheld"},
                      TabCase{"two tabs", u"  ---\t\t---", "  ---           ---"},
                      TabCase{"at a stop", u"12345678\tx", "12345678        x"},
                      TabCase{"leading tab", u"\tx\ty", "        x       y"},
                      TabCase{"after a wide character", u"\U0001F600\tx", "\U0001F600       x"},
                      // Other control characters stay placeholders here too.
                      TabCase{"other controls",
                              u"a\x01"
                              u"b\x1b"
                              u"c",
                              "a·b·c"}),
    test::CaseName());

TEST_F(WinsysTest, AReportFieldScrollsAcrossTheExpandedWidthOfItsTabs) {
  HWND dlg = Dialog();
  // Seven tabs and three letters: 59 columns, 10 more than the field shows.
  SetDlgItemText(dlg, kReport, u"\t\t\t\t\t\t\tend");
  SetFocus(GetDlgItem(dlg, kReport));
  for (int i = 0; i < 12; ++i) session.Press(keys::Right);
  session.Snapshot("right").Press(keys::Escape);
  RunLoop(dlg);
  std::string right = session.Shot("right");
  EXPECT_NE(right.find("\n  " + std::string(46, ' ') + "end█"), std::string::npos) << right;
}

TEST_F(WinsysTest, ATapOnTheSidewaysBarPagesAcross) {
  const DLGITEMTEMPLATE items[] = {{kControl | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY, 0, 0, 0,
                                    100, 40, kReport, u"EDIT", u""}};
  const DLGTEMPLATE t{WS_POPUP | WS_VISIBLE, 0, 1, 0, 0, 100, 40, nullptr, nullptr, u"", 8, u"Tahoma", items};
  HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, QuietProc, 0);
  SetDlgItemText(dlg, kReport, Report(3).c_str());
  // Text on rows 1 to 4, 49 columns of it; the sideways bar on row 5.
  session.Tap(30, 5).Snapshot("across").Tap(0, 5).Snapshot("back").Press(keys::Escape);
  RunLoop(dlg);
  EXPECT_EQ(session.Shot("across").substr(0, session.Shot("across").find('\n', 1) + 1),
            "\n" + std::string(46, '-') + "end█\n");  // and the upright bar
  EXPECT_NE(session.Shot("back").find("\nline A---"), std::string::npos) << session.Shot("back");
}

TEST_F(WinsysTest, ASingleLineFieldShowsItsTextFromTheStart) {
  HWND dlg = Dialog();
  SetDlgItemText(dlg, kField, u"Monday, 07 December 2026 10:15:00");
  dev::winsys::Canvas frame = dev::winsys::ComposeFrame();
  // The field: column 26 (x 50), row 3 (y 20), 30 wide.
  EXPECT_EQ(CellText(frame, 26, 3, 30), "Monday, 07 December 2026 10:15");
  EXPECT_EQ(frame.at(26, 3).look, dev::winsys::Look::Field);
  EXPECT_EQ(frame.at(55, 3).look, dev::winsys::Look::Field);  // the whole extent
  // Once it has the focus, the caret keys scroll it sideways.
  SetFocus(GetDlgItem(dlg, kField));
  session.Press(keys::End)
      .Snapshot("end")
      .Press(keys::Left)
      .Press(keys::Home)
      .Snapshot("home")
      .Press(keys::Escape);
  RunLoop(dlg);
  EXPECT_NE(session.Shot("end").find(" 2026 10:15:00\n"), std::string::npos) << session.Shot("end");
  EXPECT_NE(session.Shot("home").find("Monday, 07 December 2026 10:15\n"), std::string::npos);
}

TEST_F(WinsysTest, ControlCharactersAreDrawnAsThePlaceholder) {
  HWND dlg = Dialog();
  const char16_t text[] = {u'a', u'\t', u'b', 0x01, u'c', 0x7F, u'd', 0x85, u'e', 0xD800, u'f', 0};
  SetDlgItemText(dlg, kField, text);
  SendDlgItemMessage(dlg, 0xFFFF, WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(u"L\x1b"
                                              u"b"));
  dev::winsys::Canvas frame = dev::winsys::ComposeFrame();
  EXPECT_EQ(CellText(frame, 26, 3, 11), "a·b·c·d·e\uFFFDf");
  EXPECT_EQ(frame.at(27, 3).look, dev::winsys::Look::Placeholder);
  EXPECT_EQ(CellText(frame, 2, 3, 3), "L·b");
}

}  // namespace
}  // namespace winsys_test
