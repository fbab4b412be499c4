// The device's notice: on the menu bar's row right of the bar's buttons,
// over no field; the next key or tap takes it away and reaches nothing
// else; the wheel and a redraw leave it.
#include "device/core/notice.h"
#include "device/winsys/winsys.h"
#include "tests/winsys/recorder.h"
#include "tests/winsys/test_resources.h"

namespace winsys_test {
namespace {

namespace keys = dev::sim::keys;

constexpr char16_t kText[] = u"dhcpcd lets only root renew; run Pelmora with sudo";

// Keeps the keys and taps that reach it; P is a call that posts the notice,
// as a lease request of the device does.
std::vector<std::string> g_reached;

LRESULT CALLBACK ReachedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) g_reached.push_back("key " + std::to_string(wParam));
  if (message == WM_KEYDOWN && wParam == 'P') dev::core::notice::Post(kText);
  if (message == WM_LBUTTONDOWN) g_reached.push_back("tap");
  return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND ShownMainWithMenuBar() {
  HWND main = CreateMainWindow(ReachedProc);
  AttachMenuBar(main, kResources, 400);
  ShowWindow(main, SW_SHOW);
  SetFocus(main);
  g_reached.clear();
  return main;
}

TEST_F(WinsysTest, TheNoticeStandsRightOfTheMenusAndOnlyTheNextKeyOrTapTakesItAway) {
  ShownMainWithMenuBar();
  session.Press(keys::Char(U'p'))
      .Snapshot("posted")
      .Wheel(40, 10, 1)
      .Redraw()
      .Snapshot("after wheel")
      .Press(keys::Char(U'x'))
      .Snapshot("after key")
      .Press(keys::Char(U'p'))
      .Tap(40, 10)
      .Snapshot("after tap")
      .Tap(40, 10)
      .Stop();
  RunLoop();

  const std::string expected = " File   dhcpcd lets only root renew; run Pelmora with sudo";
  const std::string posted = session.Shot("posted");
  EXPECT_NE(posted.find("\n" + expected + "\n"), std::string::npos) << posted;
  EXPECT_EQ(dev::winsys::ComposeFrame().at(8, 23).look, dev::winsys::Look::MenuBar) << "gone by now";
  EXPECT_EQ(session.Shot("after wheel"), posted);
  EXPECT_NE(session.Shot("after key").find("\n File\n"), std::string::npos) << session.Shot("after key");
  EXPECT_EQ(session.Shot("after tap"), session.Shot("after key"));
  // Only the key and the tap that came while no notice showed arrived.
  EXPECT_EQ(g_reached, (std::vector<std::string>{"key 80", "key 80", "tap"}));
}

TEST_F(WinsysTest, ANoticeDrawnInItsOwnLookIsCutAtTheScreensEdge) {
  ShownMainWithMenuBar();
  dev::core::notice::Post(std::u16string(100, u'n'));
  const dev::winsys::Canvas frame = dev::winsys::ComposeFrame();
  // " File " then a blank, then the notice in its look, the last column free.
  EXPECT_EQ(frame.at(6, 23).look, dev::winsys::Look::MenuBar);
  for (int column = 7; column < 79; ++column) EXPECT_EQ(frame.at(column, 23).look, dev::winsys::Look::Notice) << column;
  EXPECT_EQ(frame.at(79, 23).look, dev::winsys::Look::MenuBar);
  EXPECT_EQ(CellText(frame, 8, 23, 70), std::string(70, 'n'));
  EXPECT_EQ(frame.at(78, 23).ch, U' ');
  // Without a menu bar, from the row's start.
  dev::winsys::ResetForTest();
  EXPECT_TRUE(dev::core::notice::Text().empty()) << "a reset takes the notice away";
  ShowWindow(CreateMainWindow(), SW_SHOW);
  dev::core::notice::Post(u"a");
  EXPECT_EQ(CellText(dev::winsys::ComposeFrame(), 0, 23, 4), "  a ");
}

}  // namespace
}  // namespace winsys_test
