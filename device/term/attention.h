// Draws the user's attention to this instance when another start brought
// it forward.
#pragma once

#include <optional>
#include <string>

namespace dev::term {

// Rings the terminal's bell (or flashes it) and, inside tmux, selects this
// instance's window and pane.
void DrawAttention();

// The tmux pane to select: $TMUX_PANE when running inside tmux ($TMUX set)
// and it names a pane ("%" and digits), so that nothing else reaches tmux.
std::optional<std::string> TmuxPane(const char* tmux, const char* pane);

}  // namespace dev::term
