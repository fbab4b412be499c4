// What the tests' window and dialog procedures saw, in order, as short
// readable lines ("main WM_CREATE", "panel WM_COMMAND 4001 0").
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/sim/screen/session.h"
#include "platform/core.h"
#include "platform/shell.h"

namespace winsys_test {

std::vector<std::string>& Log();
void Record(const std::string& who, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// The lines of the log that start with prefix, in order.
std::vector<std::string> LogOf(const std::string& prefix);

// The program's message loop: every message offered to the dialog first.
// The quit message's value.
int RunLoop(HWND dialog = nullptr);

// A window class whose procedure records what it sees, as "main ...".
// Its WM_CREATE posts message 1224 to itself, as the program's main window.
// A test's own procedure may stand in for it.
HWND CreateMainWindow(WNDPROC procedure = nullptr);
inline constexpr UINT kPrivateMessage = WM_USER + 200;

// Gives the window the menu bar of resource barId in the table; expects it
// to be made, and returns what the shell filled in.
SHMENUBARINFO AttachMenuBar(HWND window, const RESOURCETABLE& resources, UINT barId);

std::u16string TextOf(HWND window);

// The text of width cells of a row, as UTF-8.
std::string CellText(const dev::winsys::Canvas& frame, int column, int row, int width);

// Every test starts with a fresh window system, an empty log and a script
// to fill.
class WinsysTest : public ::testing::Test {
 protected:
  void SetUp() override { Log().clear(); }
  dev::sim::Session session;
};

}  // namespace winsys_test
