/*
 * Drives a private tmux server by running the tmux client once per request. Each public operation
 * builds an argument list, Command prefixes the socket and configuration, and Run spawns the
 * process and collects its output. Start must come first, because it creates the session and
 * returns the pane id that the other calls take. The screen readers capture that pane as text, and
 * the waiting calls poll those captures.
 */
#include "tests/term/tmux.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/term/children.h"

extern char** environ;

namespace term_test {

// Both output streams share one pipe, so error messages end up mixed into the output. If the pipe
// or the spawn fails, the status keeps its default of -1.
RunResult Run(const std::vector<std::string>& argv) {
  int out[2];
  // Close-on-exec keeps the original pipe ends out of the child; the copies made by dup2 stay open
  // there.
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The write end had to be closed here first, or the read loop would never see end of file.
  // Reading everything before waitpid also keeps a child from blocking on a full pipe.
  RunResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  if (spawned != 0) return result;
  int status = 0;
  ::waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Process id plus counter keeps names apart across processes and within one, as in
// pelmora-term-1234-0. No server runs until the first Start.
Tmux::Tmux() {
  AdoptOrphans();
  static std::atomic<int> counter{0};
  socket_ = "pelmora-term-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  config_ = "/tmp/" + socket_ + ".conf";
  std::ofstream(config_) << "set -g default-terminal tmux-256color\n"
                            "set -g remain-on-exit on\n";  // the last screen stays readable
}

// The socket path is asked for first, since only a running server can answer.
Tmux::~Tmux() {
  // The server leaves its socket file behind when it is killed.
  std::string socketPath = Command({"display-message", "-p", "#{socket_path}"}).output;
  Command({"kill-server"});
  // Its end hangs up every pane; what ran there still cleans up after
  // itself (Pelmora drops its claim), and must be done before anyone removes
  // the files it uses. The server and, once orphaned, the pane programs
  // are this process's children.
  for (const std::string& stuck : WaitForAllChildren(std::chrono::seconds(30)))
    ADD_FAILURE() << "still running 30 s after the tmux server was ended: " << stuck;
  if (!socketPath.empty() && socketPath.back() == '\n') socketPath.pop_back();
  // The output may be an error message instead of a path, so it must contain this server's own
  // name before anything is removed.
  if (socketPath.find("/" + socket_) != std::string::npos) std::remove(socketPath.c_str());
  std::remove(config_.c_str());
}

RunResult Tmux::Command(std::vector<std::string> arguments) {
  std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", config_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return Run(argv);
}

// Only new-session accepts a size, so later windows are resized once their pane id is known.
std::string Tmux::Start(const std::vector<std::string>& command, int columns, int rows) {
  std::vector<std::string> arguments;
  if (!hasSession_) {
    arguments = {"new-session", "-d", "-s", "t", "-x", std::to_string(columns), "-y",
                 std::to_string(rows), "-P", "-F", "#{pane_id}"};
  } else {
    // "t:" is the session's next free index; a bare "t" may also match a
    // window whose name begins with it.
    arguments = {"new-window", "-t", "t:", "-P", "-F", "#{pane_id}"};
  }
  arguments.insert(arguments.end(), command.begin(), command.end());
  RunResult r = Command(arguments);
  std::string pane = r.output.substr(0, r.output.find('\n'));
  if (hasSession_) Resize(pane, columns, rows);
  hasSession_ = true;
  return pane;
}

void Tmux::Keys(const std::string& pane, const std::vector<std::string>& keyNames) {
  std::vector<std::string> arguments = {"send-keys", "-t", pane};
  arguments.insert(arguments.end(), keyNames.begin(), keyNames.end());
  Command(arguments);
}

void Tmux::Bytes(const std::string& pane, const std::string& bytes) {
  Command({"send-keys", "-t", pane, "-l", bytes});
}

// SGR coordinates count from 1: column 4, row 2, button 0 sends ESC[<0;5;3M, then the release
// ending in m. Wheel buttons, from 64 up, have no release.
void Tmux::Mouse(const std::string& pane, int column, int row, int button) {
  std::string at = std::to_string(button) + ";" + std::to_string(column + 1) + ";" +
                   std::to_string(row + 1);
  Bytes(pane, "\033[<" + at + "M" + (button < 64 ? "\033[<" + at + "m" : ""));
}

void Tmux::Resize(const std::string& pane, int columns, int rows) {
  Command({"resize-window", "-t", pane, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

namespace {

// A final newline adds no extra empty line, while blank lines in between are kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<std::string> Tmux::Screen(const std::string& pane) {
  return Lines(Command({"capture-pane", "-p", "-t", pane}).output);
}

std::vector<std::string> Tmux::StyledScreen(const std::string& pane) {
  return Lines(Command({"capture-pane", "-e", "-N", "-p", "-t", pane}).output);
}

std::string Tmux::ScreenText(const std::string& pane) {
  std::string text;
  for (const std::string& line : Screen(pane)) text += line + "\n";
  return text;
}

std::string Tmux::Format(const std::string& pane, const std::string& format) {
  std::string out = Command({"display-message", "-p", "-t", pane, format}).output;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The condition is checked at least once, even with a zero timeout.
bool Tmux::WaitFor(const std::string& pane, const std::function<bool(const std::string&)>& condition,
                   std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    if (condition(ScreenText(pane))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

bool Tmux::WaitForText(const std::string& pane, const std::string& text) {
  return WaitFor(pane, [&](const std::string& screen) { return screen.find(text) != std::string::npos; });
}

std::pair<int, int> Find(const std::vector<std::string>& screen, const std::string& text) {
  for (size_t row = 0; row < screen.size(); ++row) {
    size_t at = screen[row].find(text);
    if (at != std::string::npos) {
      // Columns count characters, not bytes.
      int column = 0;
      // UTF-8 continuation bytes (10xxxxxx) are skipped: in "é: ok", "ok" starts at byte 4 but
      // column 3. A double-width character still counts as one.
      for (size_t i = 0; i < at; ++i)
        if ((static_cast<unsigned char>(screen[row][i]) & 0xC0) != 0x80) ++column;
      return {static_cast<int>(row), column};
    }
  }
  return {-1, -1};
}

}  // namespace term_test
