// The message queue and loop: posted messages in order, the quit message
// once the queue has drained, and, while it is empty, the frame presented
// and the next input turned into messages.
#include "device/winsys/message_queue.h"

#include "device/winsys/frame.h"
#include "device/winsys/input.h"
#include "device/winsys/screen_port.h"
#include "device/winsys/state.h"

namespace dev::winsys {
namespace {

MessageQueue& queue() { return Current().queue; }

bool IsKeyDown(UINT message) { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }

}  // namespace

void PostKey(HWND target, UINT message, WPARAM virtualKey, char32_t ch, KeyModifiers modifiers) {
  QueuedMessage q;
  q.msg.hwnd = target;
  q.msg.message = message;
  q.msg.wParam = virtualKey;
  q.ch = ch;
  q.modifiers = modifiers;
  queue().messages.push_back(q);
}

}  // namespace dev::winsys

using namespace dev::winsys;

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // An empty handle posts to the thread itself.
  if (hWnd && !FindWindowRecord(hWnd)) return FALSE;
  QueuedMessage q;
  q.msg = MSG{hWnd, Msg, wParam, lParam, 0, POINT{0, 0}};
  queue().messages.push_back(q);
  return TRUE;
}

void PostQuitMessage(int nExitCode) {
  queue().quitPending = true;
  queue().quitCode = nExitCode;
}

BOOL GetMessage(MSG* lpMsg, HWND, UINT, UINT) {
  if (!lpMsg) return -1;
  MessageQueue& q = queue();
  for (;;) {
    if (!q.messages.empty()) {
      q.current = q.messages.front();
      q.messages.pop_front();
      *lpMsg = q.current.msg;
      return TRUE;
    }
    if (q.quitPending) {
      q.quitPending = false;
      q.current = QueuedMessage{};
      q.current.msg.message = WM_QUIT;
      q.current.msg.wParam = static_cast<WPARAM>(q.quitCode);
      *lpMsg = q.current.msg;
      return FALSE;
    }
    PresentFrame();
    DeliverInput(dev::screen::WaitInput());
  }
}

BOOL TranslateMessage(const MSG* lpMsg) {
  if (!lpMsg || !IsKeyDown(lpMsg->message)) return FALSE;
  const QueuedMessage& current = queue().current;
  if (current.msg.hwnd != lpMsg->hwnd || current.msg.message != lpMsg->message ||
      current.msg.wParam != lpMsg->wParam || current.ch == 0)
    return FALSE;
  QueuedMessage c = current;
  c.msg.message = lpMsg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  c.msg.wParam = static_cast<WPARAM>(current.ch);
  c.ch = 0;
  // The character comes next, before anything queued behind the key.
  queue().messages.push_front(c);
  return TRUE;
}

LRESULT DispatchMessage(const MSG* lpMsg) {
  if (!lpMsg || !lpMsg->hwnd) return 0;
  return SendMessage(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

short GetKeyState(int nVirtKey) {
  // As of the message retrieved last: pressed keys have the high bit set.
  const KeyModifiers& m = queue().current.modifiers;
  bool down = (nVirtKey == VK_SHIFT && m.shift) || (nVirtKey == VK_MENU && m.alt) ||
              (nVirtKey == VK_CONTROL && m.ctrl);
  return down ? static_cast<short>(0x8000) : 0;
}
