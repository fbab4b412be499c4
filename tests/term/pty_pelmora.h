// Pelmora on a pseudo-terminal of its own (80 x 24, xterm-256color), in a
// session of its own whose controlling terminal that is, read and typed
// into by the test directly: for what must be timed or counted exactly
// (how fast an ending signal ends it, how many of many starts keep
// running), where tmux's screen polling would blur it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace term_test {

class PtyPelmora {
 public:
  // Starts binary with the arguments and XDG_RUNTIME_DIR=runtime. The child
  // runs beforeExec first (e.g. to wait for a common start or to enter a
  // namespace); it must not return false, or the child ends with 126.
  PtyPelmora(const std::string& binary, const std::string& runtime, const std::vector<std::string>& arguments = {},
             const std::function<bool()>& beforeExec = {});
  ~PtyPelmora();  // kills it if it still runs, and reaps it
  PtyPelmora(const PtyPelmora&) = delete;
  PtyPelmora& operator=(const PtyPelmora&) = delete;

  pid_t pid() const { return pid_; }  // -1 once it has ended and been reaped
  int master() const { return master_; }

  // Reads what it wrote until text has appeared; false after the timeout.
  bool WaitForText(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void Type(const std::string& bytes);
  // Reads whatever is waiting now.
  void Drain();
  const std::string& output() const { return output_; }
  void ForgetOutput() { output_.clear(); }

  // Its wait status once it has ended (reading what it writes meanwhile),
  // or nothing when it still runs at the deadline; once ended, at once.
  std::optional<int> WaitForEnd(std::chrono::milliseconds timeout);

  // The terminal's modes as Pelmora's side sees them, and as they were
  // before it started (read after the start, they may be its own already).
  termios Modes() const;
  const termios& ModesBeforeStart() const { return modesBeforeStart_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  int pidfd_ = -1;
  int master_ = -1;
  int slave_ = -1;  // kept, so that the terminal outlives Pelmora for the checks
  termios modesBeforeStart_{};
  std::string output_;
};

}  // namespace term_test
