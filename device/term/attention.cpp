/*
 * Rings the bell first, so that there is a signal outside tmux too, then has a tmux child process
 * select this window and pane, provided both environment variables pass the check.
 */
#include "device/term/attention.h"

#include <curses.h>

#include <chrono>
#include <cstdlib>

#include "device/core/child_process.h"

namespace dev::term {
namespace {

// tmux answers at once; one that does not is not waited for longer.
constexpr std::chrono::milliseconds kTmuxWait{500};

void SelectTmuxPane(const std::string& pane) {
  core::RunChild({{"tmux", "select-window", "-t", pane, ";", "select-pane", "-t", pane}, std::nullopt, 0},
                 kTmuxWait);
}

}  // namespace

std::optional<std::string> TmuxPane(const char* tmux, const char* pane) {
  if (!tmux || !*tmux || !pane || pane[0] != '%' || !pane[1]) return std::nullopt;
  // "%12" passes; "%" alone, "12" and "%1;x" do not.
  for (const char* p = pane + 1; *p; ++p)
    if (*p < '0' || *p > '9') return std::nullopt;
  return std::string(pane);
}

void DrawAttention() {
  beep();
  if (auto pane = TmuxPane(std::getenv("TMUX"), std::getenv("TMUX_PANE"))) SelectTmuxPane(*pane);
}

}  // namespace dev::term
