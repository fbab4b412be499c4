// The device's notice: on the menu bar's row right of the bar's buttons,
// over no field; the next key or tap takes it away and reaches nothing
// else; the wheel and a redraw leave it.
#include <chrono>
#include <string>
#include <vector>

#include "device/core/notice.h"
#include "device/core/utf16.h"
#include "device/net/lease_notice.h"
#include "device/winsys/notice_bar.h"
#include "device/winsys/winsys.h"
#include "tests/net/client_names.h"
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

// Every text the lease requests may tell, with every client's name, both
// requests and the longest wait, fits the row beside the program's menu
// bar uncut.
TEST_F(WinsysTest, EveryLeaseNoticeFitsTheRowBesideTheMenuBar) {
  using dev::net::LeaseRequest;
  using dev::net::RequestResult;
  using dev::net::Unmet;
  using dev::net::UnmetRequest;
  ShownMainWithMenuBar();
  const int room = dev::winsys::NoticeRoom();
  ASSERT_GT(room, 0);
  const Unmet unmets[] = {Unmet::kUnreadable, Unmet::kGone,      Unmet::kOptionName, Unmet::kNotManaged,
                          Unmet::kClientSaid, Unmet::kNoOutcome, Unmet::kStopped};
  const RequestResult::Kind saids[] = {RequestResult::kFailed,  RequestResult::kTimedOut,
                                       RequestResult::kNotSupported, RequestResult::kRefused,
                                       RequestResult::kNotAuthorized};
  size_t told = 0;
  for (const Unmet unmet : unmets)
    for (const std::string_view client : net_test::kClientNames)
      for (const LeaseRequest request : {LeaseRequest::kRenew, LeaseRequest::kRelease})
        for (const bool held : {false, true})
          for (const RequestResult::Kind said : saids) {
            const std::u16string text =
                dev::net::NoticeOf(UnmetRequest{unmet, request, client, held, said,
                                                std::chrono::ceil<std::chrono::seconds>(dev::net::kLongestWait)});
            EXPECT_LE(static_cast<int>(text.size()), room) << dev::core::ToUtf8(text);
            ++told;
          }
  EXPECT_GT(told, 0u);
}

}  // namespace
}  // namespace winsys_test
