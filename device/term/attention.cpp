#include "device/term/attention.h"

#include <curses.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace dev::term {
namespace {

// tmux answers at once; a tmux that does not is left to itself.
constexpr int kTmuxWaitMs = 500;

void SelectTmuxPane(const std::string& pane) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  std::string target = pane;
  char* argv[] = {const_cast<char*>("tmux"),   const_cast<char*>("select-window"),
                  const_cast<char*>("-t"),     target.data(),
                  const_cast<char*>(";"),      const_cast<char*>("select-pane"),
                  const_cast<char*>("-t"),     target.data(),
                  nullptr};
  pid_t child = 0;
  int spawned = posix_spawnp(&child, "tmux", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return;
  for (int waited = 0; waited < kTmuxWaitMs; waited += 5) {
    if (::waitpid(child, nullptr, WNOHANG) != 0) return;
    ::usleep(5000);
  }
}

}  // namespace

std::optional<std::string> TmuxPane(const char* tmux, const char* pane) {
  if (!tmux || !*tmux || !pane || pane[0] != '%' || !pane[1]) return std::nullopt;
  for (const char* p = pane + 1; *p; ++p)
    if (*p < '0' || *p > '9') return std::nullopt;
  return std::string(pane);
}

void DrawAttention() {
  beep();
  if (auto pane = TmuxPane(std::getenv("TMUX"), std::getenv("TMUX_PANE"))) SelectTmuxPane(*pane);
}

}  // namespace dev::term
