/*
 * Turns the messages that window procedures see into lines of one shared log, and gives the tests
 * the windows, menu bar and message loop that produce them. Record appends a line and LogOf picks
 * lines by prefix; the log is one list for the whole process, so it has to be cleared between
 * tests. The remaining helpers read back window texts and cells of a composed frame.
 */
#include "tests/winsys/recorder.h"

#include "device/winsys/winsys.h"

#include <string>

namespace winsys_test {

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

namespace {

std::string Name(UINT message) {
  switch (message) {
    case WM_CREATE: return "WM_CREATE";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_INITDIALOG: return "WM_INITDIALOG";
    case WM_COMMAND: return "WM_COMMAND";
    case WM_HELP: return "WM_HELP";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_CHAR: return "WM_CHAR";
    case kPrivateMessage: return "WM_CREATEPANEL";
    default: return std::to_string(message);
  }
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      Record("main", message);
      // Posted rather than sent, so it is handled only when a loop runs, after CreateWindowEx has
      // returned.
      PostMessage(hwnd, kPrivateMessage, 0, 0);
      return 0;
    case WM_DESTROY:
    case WM_HELP:
    case kPrivateMessage: Record("main", message); return 0;
    case WM_COMMAND: Record("main", message, wParam); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void Record(const std::string& who, UINT message, WPARAM wParam, LPARAM) {
  std::string line = who + " " + Name(message);
  // The low word is the control or menu id and the high word the notice code, so menu item 300
  // reads "300 0".
  if (message == WM_COMMAND)
    line += " " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam));
  // wParam is a window handle here, whose value means nothing to a test, so only whether there is
  // one is logged.
  if (message == WM_INITDIALOG) line += " " + std::to_string(wParam ? 1 : 0);
  Log().push_back(line);
}

std::vector<std::string> LogOf(const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : Log())
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

int RunLoop(HWND dialog) {
  MSG msg;
  // Comparing with 1 ends the loop on the quit message, which gives 0, and on an error, which
  // gives -1.
  while (GetMessage(&msg, nullptr, 0, 0) == 1) {
    if (!IsDialogMessage(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}

HWND CreateMainWindow(WNDPROC procedure) {
  WNDCLASS wc{};
  wc.lpfnWndProc = procedure ? procedure : MainProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = u"TESTMAIN";
  RegisterClass(&wc);
  return CreateWindowEx(0, u"TESTMAIN", u"Pelmora", WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 240, 273,
                        nullptr, nullptr, nullptr, nullptr);
}

SHMENUBARINFO AttachMenuBar(HWND window, const RESOURCETABLE& resources, UINT barId) {
  SHMENUBARINFO mbi{};
  mbi.cbSize = sizeof mbi;
  mbi.hwndParent = window;
  mbi.nToolBarId = barId;
  mbi.hInstRes = dev::winsys::ModuleHandle(resources);
  EXPECT_TRUE(SHCreateMenuBar(&mbi));
  return mbi;
}

std::string CellText(const dev::winsys::Canvas& frame, int column, int row, int width) {
  // The cells are copied into a canvas of one row so that its RowText does the UTF-8 conversion;
  // their looks are dropped.
  dev::winsys::Canvas line(width, 1);
  for (int c = 0; c < width; ++c) line.Put(c, 0, frame.at(column + c, row).ch, dev::winsys::Look::Label);
  return line.RowText(0);
}

std::u16string TextOf(HWND window) {
  WCHAR buffer[512];
  GetWindowText(window, buffer, 512);
  return buffer;
}

}  // namespace winsys_test
