// The adapter panel's template drawn at 80 x 24: every control at column
// x / 2 and row y / 8 from the client origin (row 1, column 0 once framed
// full-screen), the title bar on row 0 and the menu bar on the last row.
#include "device/winsys/winsys.h"
#include "tests/sim/golden.h"
#include "tests/winsys/recorder.h"
#include "tests/winsys/test_resources.h"

namespace winsys_test {
namespace {

using dev::winsys::Look;

// Fills the panel once, at WM_INITDIALOG, and leaves all other messages to the dialog's default
// handling.
BOOL CALLBACK PanelProc(HWND dlg, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  // As the program frames its panel.
  WCHAR title[256];
  GetWindowText(dlg, title, 256);
  // The title bar gets the dialog's own caption, which the test then expects on row 0.
  SHSetNavBarText(dlg, title);
  SHINITDLGINFO shidi{SHIDIM_FLAGS, dlg, 0x0D};
  SHInitDialog(&shidi);
  // This has to follow SHInitDialog, whose flags ask for the Done button; the test checks that row
  // 0 shows no "ok".
  SHDoneButton(dlg, SHDB_HIDE);
  SendDlgItemMessage(dlg, 1000, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Oribel 10/100 Ethernet Adapter"));
  // Adding an entry does not choose it; without a selection the closed list would show no adapter
  // name.
  SendDlgItemMessage(dlg, 1000, CB_SETCURSEL, 0, 0);
  const struct {
    int id;
    const char16_t* text;
  } fields[] = {
      {1001, u"00-1A-2B-3C-4D-5E"},
      {1002, u"198.18.0.2"},
      {1003, u"255.255.255.0"},
      {1004, u"198.18.0.1"},
      {1005, u"198.18.0.1"},
      {1006, u"198.18.0.3"},
      {1007, u"198.18.0.4"},
      {1008, u"Mon Dec 07 10:15:00 2026 (GMT)"},
      {1009, u"Tue Dec 08 10:15:00 2026 (GMT)"},
  };
  for (const auto& f : fields) SetDlgItemText(dlg, f.id, f.text);
  return TRUE;
}

// Builds the main window and its menu bar first, because the panel is created with that window as
// its owner and is drawn between the two bars.
HWND ShowPanel() {
  HINSTANCE module = dev::winsys::ModuleHandle(kResources);
  HWND main = CreateMainWindow();
  SHMENUBARINFO mbi{};
  mbi.cbSize = sizeof mbi;
  mbi.hwndParent = main;
  mbi.nToolBarId = 400;
  mbi.hInstRes = module;
  SHCreateMenuBar(&mbi);
  ShowWindow(main, SW_SHOW);
  auto* panel = static_cast<const DLGTEMPLATE*>(
      LoadResource(module, FindResource(module, MAKEINTRESOURCE(213), MAKEINTRESOURCE(RT_DIALOG))));
  return CreateDialogIndirectParam(module, panel, main, PanelProc, 0);
}

TEST_F(WinsysTest, ThePanelFillsTheScreenWithEveryControlInPlace) {
  HWND panel = ShowPanel();
  ASSERT_NE(panel, nullptr);
  dev::winsys::Canvas frame = dev::winsys::ComposeFrame();
  // Walks the template's own table, so a control added there is checked too. For example, an item
  // at x 10, y 16 with cx 40 is expected at column 5, row 1 + 2 = 3, 20 cells wide.
  for (const DLGITEMTEMPLATE& item : kPanelItems) {
    int column = item.x / 2;
    int row = 1 + item.y / 8;
    int width = item.cx / 2;
    std::u16string cls = item.windowClass;
    SCOPED_TRACE(::testing::Message() << "control " << item.id << " at " << column << "," << row);
    if (cls == u"STATIC") {
      // Narrows each UTF-16 unit to one char, which holds only while the labels are plain ASCII.
      std::string label(item.title, item.title + std::char_traits<char16_t>::length(item.title));
      EXPECT_EQ(CellText(frame, column, row, static_cast<int>(label.size())), label);
      EXPECT_EQ(frame.at(column, row).look, Look::Label);
    } else if (cls == u"BUTTON") {
      EXPECT_EQ(CellText(frame, column, row, 1), "[");
      EXPECT_EQ(CellText(frame, column + width - 1, row, 1), "]");
    } else if (cls == u"EDIT") {
      WCHAR text[64];
      GetDlgItemText(panel, item.id, text, 64);
      std::string expected(text, text + std::char_traits<char16_t>::length(text));
      // The whole text is visible, lease times included.
      EXPECT_EQ(CellText(frame, column, row, static_cast<int>(expected.size())), expected);
      // The field must reach its last column and must not start one column early, which a
      // comparison of the text alone would not notice.
      EXPECT_EQ(frame.at(column + width - 1, row).look, Look::Field);
      EXPECT_NE(frame.at(column - 1, row).look, Look::Field);
    } else {
      // Any class not named above is taken for the adapter list: its chosen entry is 30 characters
      // long and the arrow sits in the last cell.
      EXPECT_EQ(CellText(frame, column, row, 30), "Oribel 10/100 Ethernet Adapter");
      EXPECT_EQ(CellText(frame, column + width - 1, row, 1), "▼");
    }
  }
  EXPECT_EQ(frame.RowText(0).substr(0, 8), " Pelmora");
  EXPECT_EQ(frame.RowText(0).find("ok"), std::string::npos);  // the panel hid its Done button
  EXPECT_EQ(frame.RowText(23).substr(0, 5), " File");
  dev::sim::ExpectGolden(frame.Snapshot(), "winsys", "panel");
}

// No step asks for a redraw, so the snapshot matches a freshly composed frame only if the waiting
// loop has presented the panel by itself.
TEST_F(WinsysTest, ThePanelIsPresentedWhenTheLoopWaits) {
  ShowPanel();
  session.Snapshot("panel").Stop();
  RunLoop();
  EXPECT_EQ(session.Shot("panel"), dev::winsys::ComposeFrame().Snapshot());
  EXPECT_EQ(session.Screen(), dev::winsys::ComposeFrame());
}

}  // namespace
}  // namespace winsys_test
