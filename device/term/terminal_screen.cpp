// MAP of device/term: the canvas on a real terminal, the screen backend
// that device/winsys calls through winsys/screen_port.h (this file):
//   terminal_screen    Present and WaitInput: frames out, input in; the
//                      headless backend is device/sim/screen/headless_screen
//   terminal_session   the terminal checked at start, taken over at the first
//                      frame, put back at the end
//   painter            the frame drawn centred, only cells that changed
//                      (placement: where it sits; looks, glyph: how a cell
//                      shows), or the size notice on a small terminal
//   terminal_input     keys (key_decoder) and the mouse (mouse) as input
//                      events, beside signals (signals: the ending ones end
//                      the run from their handler, the stops put the
//                      terminal back first, SIGCONT and SIGWINCH redraw) and
//                      other starts' forward requests (attention)
//   no_screen          message boxes answered at once while nothing is shown
// The binary's start-up that runs it is startup/ (its map: startup/main.cpp).
//
// The terminal as the window system's screen.
#include "device/winsys/screen_port.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "device/core/instance_registry.h"
#include "device/core/wait.h"
#include "device/term/attention.h"
#include "device/term/terminal_input.h"
#include "device/term/no_screen.h"
#include "device/term/signals.h"
#include "device/term/terminal_session.h"

namespace dev::screen {
namespace {

using term::TerminalSession;

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return fd >= 0 && ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// A terminal that hung up without a SIGHUP reaching this process (it was
// not the session leader's to receive) ends Pelmora as the signal would:
// nothing more can be read, and polling it would spin.
bool g_hungUp = false;

// Sleeps until the keyboard, a resize, a continue or another instance has
// something (an ending signal ends the process from its handler).
void Sleep() {
  pollfd fds[] = {{STDIN_FILENO, POLLIN, 0},
                  {term::signals::WakeDescriptor(), POLLIN, 0},
                  {core::instances::RequestDescriptor(), POLLIN, 0}};
  while (::poll(fds, fds[2].fd >= 0 ? 3 : 2, -1) < 0 && errno == EINTR) {
  }
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) g_hungUp = true;
}

// While the device waits on something the user may stop waiting for (a
// lease request's outcome), Esc stops the wait; whatever else was typed
// meanwhile is dropped, as the busy mark told the user the device was busy.
int KeysWhileWaiting() {
  TerminalSession* session = TerminalSession::Current();
  return session && session->painter() && !g_hungUp ? STDIN_FILENO : -1;
}

bool TakeStopKey() {
  TerminalSession* session = TerminalSession::Current();
  if (!session || !session->painter()) return false;
  bool stop = false;
  while (auto event = term::ReadWaitingEvent(session->painter()->placement(), session->extendedKeys())) {
    const auto* key = std::get_if<Key>(&*event);
    stop = stop || (key && key->code == KeyCode::Escape);
  }
  return stop;
}

const bool g_escStopsWaits = (core::SetStopKeys(&KeysWhileWaiting, &TakeStopKey), true);

}  // namespace

void Present(const winsys::Canvas& frame) {
  TerminalSession* session = TerminalSession::Current();
  term::Painter* painter = session ? session->painter() : nullptr;
  if (!painter) return;
  session->ComeBackIfContinued();
  painter->Show(frame);
}

InputEvent WaitInput() {
  TerminalSession* session = TerminalSession::Current();
  term::Painter* painter = session ? session->painter() : nullptr;
  if (!painter) return Stop{};
  for (;;) {
    // The wake descriptor is emptied before the flag is read: a resize
    // that comes after leaves it readable, so Sleep cannot miss it.
    const bool resized = term::signals::TakeResize();
    if (g_hungUp) return Stop{};
    if (session->ComeBackIfContinued()) return Redraw{};
    if (resized) {
      session->Resize();
      return Redraw{};
    }
    if (Readable(core::instances::RequestDescriptor()) && core::instances::TakeForwardRequest()) {
      painter->RepaintAll();
      term::DrawAttention();
      return Redraw{};
    }
    if (auto event = term::ReadWaitingEvent(painter->placement(), session->extendedKeys())) {
      if (std::holds_alternative<Redraw>(*event)) painter->RepaintAll();
      return *event;
    }
    Sleep();
  }
}

// Without a terminal (the start-up's modes that print) the message is kept
// for standard error; the box then ends with the first wait for input.
void NoteMessageBox(HWND, std::u16string_view text, std::u16string_view, unsigned) {
  if (!TerminalSession::Current()) term::no_screen::NoteMessage(text);
}

}  // namespace dev::screen
