// The busy mark: a call that blocks for more than a moment shows it on the
// title bar at once, while the call still blocks, and the frame presented
// when the call returns no longer has it; a short call presents nothing.
#include <chrono>
#include <string>
#include <vector>

#include "device/core/busy.h"
#include "device/core/wait.h"
#include "tests/winsys/recorder.h"

namespace winsys_test {
namespace {

using namespace std::chrono_literals;
namespace keys = dev::sim::keys;

// What the key handler's call saw: the title bar as presented during it.
std::vector<std::string> g_titleBars;
std::chrono::milliseconds g_callLength{0};

// A platform call that waits, as Renew does; what was presented before it
// returns is looked at.
void PauseAndLook(dev::sim::Session& session) {
  dev::core::busy::Call call;
  const int before = session.PresentCount();
  dev::core::PauseUntil(dev::core::WaitClock::now() + g_callLength);
  g_titleBars.push_back(session.PresentCount() > before ? CellText(session.Screen(), 0, 0, 80) : "");
}

LRESULT CALLBACK SlowWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) {
    PauseAndLook(*dev::sim::Session::Current());
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(WinsysTest, ACallThatLastsShowsTheBusyMarkUntilItReturns) {
  WNDCLASS wc{};
  wc.lpfnWndProc = SlowWindow;
  wc.lpszClassName = u"SLOW";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND window = CreateWindowEx(0, u"SLOW", u"Slow", 0, 0, 13, 240, 260, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOW);
  SetFocus(window);
  g_titleBars.clear();
  std::string afterShort, afterLong;
  session.Then([] { g_callLength = 20ms; })
      .Press(keys::Enter)
      .Then([&] { afterShort = CellText(session.Screen(), 0, 0, 80); })
      .Then([] { g_callLength = 400ms; })
      .Press(keys::Enter)
      .Then([&] { afterLong = CellText(session.Screen(), 0, 0, 80); })
      .Stop();
  RunLoop();

  const std::string mark = "Please wait...";
  ASSERT_EQ(g_titleBars.size(), 2u);
  EXPECT_EQ(g_titleBars[0], "") << "a short call presents nothing";
  EXPECT_NE(g_titleBars[1].find(mark), std::string::npos) << "shown during the call: " << g_titleBars[1];
  EXPECT_EQ(g_titleBars[1].find("Slow"), 1u) << "beside the title";
  EXPECT_EQ(afterShort.find(mark), std::string::npos);
  EXPECT_EQ(afterLong.find(mark), std::string::npos) << "gone once the call returned: " << afterLong;
  EXPECT_FALSE(dev::core::busy::Shown());
}

}  // namespace
}  // namespace winsys_test
