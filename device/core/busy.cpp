/*
 * Counts nested calls in one shared state: the outermost sets the start, Check shows the mark once
 * Due is reached, and the last destructor hides it.
 */
#include "device/core/busy.h"

namespace dev::core::busy {
namespace {

struct State {
  int depth = 0;
  Clock::time_point start;
  bool shown = false;
  void (*redraw)() = nullptr;
};

State& TheState() {
  static State state;
  return state;
}

void Show(bool shown) {
  State& s = TheState();
  // Redraws only on a change, so repeated checks cost no repaint.
  if (s.shown == shown) return;
  s.shown = shown;
  if (s.redraw) s.redraw();
}

}  // namespace

void SetRedraw(void (*redraw)()) { TheState().redraw = redraw; }

bool Shown() { return TheState().shown; }

Call::Call() {
  State& s = TheState();
  // A call nested at 100 ms keeps the first start, so the mark still falls due at 150 ms.
  if (s.depth++ == 0) s.start = Clock::now();
}

Call::~Call() {
  if (--TheState().depth == 0) Show(false);
}

Clock::time_point Due() {
  const State& s = TheState();
  if (s.depth == 0 || s.shown) return Clock::time_point::max();
  return s.start + kMoment;
}

void Check() {
  if (Clock::now() >= Due()) Show(true);
}

}  // namespace dev::core::busy
