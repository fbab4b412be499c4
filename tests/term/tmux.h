// A private tmux server for the terminal tests: programs started in panes of
// a given size, keys and mouse bytes sent, the screen read back.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace term_test {

struct RunResult {
  int status = -1;  // the exit code, or -1 when it did not exit normally
  std::string output;
};

// Runs a program from an argument vector (no shell) and collects what it
// writes to standard output and standard error.
RunResult Run(const std::vector<std::string>& argv);

class Tmux {
 public:
  Tmux();   // its own server socket (tmux -L) and configuration
  ~Tmux();  // kills that server; returns once it and its panes' programs have ended
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Starts a program (an argument vector) in a new window of columns x rows;
  // the pane's id. Panes stay after their program ends.
  std::string Start(const std::vector<std::string>& command, int columns, int rows);

  void Keys(const std::string& pane, const std::vector<std::string>& keyNames);
  void Bytes(const std::string& pane, const std::string& bytes);  // sent as typed
  // A mouse press and release (or a wheel notch: button 64 up, 65 down) at
  // a terminal cell counted from 0, in the SGR form.
  void Mouse(const std::string& pane, int column, int row, int button = 0);
  void Resize(const std::string& pane, int columns, int rows);

  std::vector<std::string> Screen(const std::string& pane);
  std::string ScreenText(const std::string& pane);
  // The screen with its attributes and colours as escape sequences, the
  // blanks at the ends of rows kept.
  std::vector<std::string> StyledScreen(const std::string& pane);
  std::string Format(const std::string& pane, const std::string& format);

  // Polls the screen until the condition holds; false after the timeout.
  bool WaitFor(const std::string& pane, const std::function<bool(const std::string&)>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool WaitForText(const std::string& pane, const std::string& text);

 private:
  RunResult Command(std::vector<std::string> arguments);

  std::string socket_;
  std::string config_;
  bool hasSession_ = false;
};

// Where a text stands on a screen: row and column, or -1, -1.
std::pair<int, int> Find(const std::vector<std::string>& screen, const std::string& text);

}  // namespace term_test
