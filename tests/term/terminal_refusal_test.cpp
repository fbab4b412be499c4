// Terminals Pelmora cannot draw on, on a pseudo-terminal of the test's own:
// refused before anything is drawn, with one line on standard error (the
// terminal type quoted as arguments are) and exit code 2.
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/temp_folder.h"
#include "tests/term/tmux.h"

namespace {

namespace fs = std::filesystem;

struct OnTerminal {
  int status = -1;
  std::string output;
};

// The start-up is the same in every binary; the simulated one reads no
// network should it ever get past the check.
// The environment's LINES and COLUMNS, when set ("" leaves one unset).
struct Size {
  std::string lines, columns;
};

OnTerminal RunWithTerm(const char* term, const std::string& terminfo, const std::string& runtime, const Size& size = {}) {
  winsize ptySize{24, 80, 0, 0};
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &ptySize) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(slave, fd);
    ::close(master);
    if (term)
      ::setenv("TERM", term, 1);
    else
      ::unsetenv("TERM");
    if (!terminfo.empty()) ::setenv("TERMINFO", terminfo.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
    if (!size.lines.empty()) ::setenv("LINES", size.lines.c_str(), 1);
    if (!size.columns.empty()) ::setenv("COLUMNS", size.columns.c_str(), 1);
    ::execl(PELMORA_ON_SIM, PELMORA_ON_SIM, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(slave);
  OnTerminal result;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) break;  // a Pelmora that took the screen: killed below
    char buffer[4096];
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed the terminal
    result.output.append(buffer, static_cast<size_t>(n));
  }
  ::close(master);
  int status = 0;
  if (::waitpid(child, &status, WNOHANG) == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

TEST(TerminalRefusal, ATerminalWithoutCursorAddressingIsRefusedLikeAnUnknownOne) {
  const test::TempFolder runtime{"refusal"};
  // A terminal that knows colours and keys but cannot put its cursor anywhere.
  const std::string terminfo = (runtime / "terminfo").string();
  std::ofstream(runtime / "nocup.src") << "pelmora-nocup|xterm without cursor addressing,\n"
                                                        "\tcup@, use=xterm-256color,\n";
  auto compiled = term_test::Run({"tic", "-x", "-o", terminfo, (runtime / "nocup.src").string()});
  ASSERT_EQ(compiled.status, 0) << compiled.output;

  struct Case {
    const char* term;
    std::string line;
  };
  const Case cases[] = {
      {"dumb", "pelmora: the terminal type 'dumb' cannot move its cursor\r\n"},
      {"pelmora-nocup", "pelmora: the terminal type 'pelmora-nocup' cannot move its cursor\r\n"},
      {"pelmora-unknown", "pelmora: the terminal type 'pelmora-unknown' is not known\r\n"},
      {nullptr, "pelmora: the terminal type '' is not known\r\n"},
      // A type that would drive the terminal is shown, never sent.
      {"\x1b]0;owned\x07\x9b" "2J", "pelmora: the terminal type '\\x1B]0;owned\\x07\\x9B2J' is not known\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term ? c.term : "TERM unset");
    OnTerminal run = RunWithTerm(c.term, terminfo, runtime.string());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, c.line) << "nothing but the line reaches the terminal";
  }
}

// A size no screen has, from the environment (which ncurses takes before
// the terminal's own) or beyond what ncurses's size type holds: refused as
// such, where the screen would otherwise not open and the run end in
// silence.
TEST(TerminalRefusal, AnImpossibleSizeIsRefused) {
  const test::TempFolder runtime{"refusal"};
  struct Case {
    Size size;
    std::string line;
  };
  const std::string bound = ", is more than Pelmora draws on (at most 2048 by 1024)\r\n";
  const Case cases[] = {
      {{"100000", "100000"}, "pelmora: the terminal's size, 100000 columns by 100000 rows" + bound},
      {{"40000", ""}, "pelmora: the terminal's size, 80 columns by 40000 rows" + bound},
      {{"", "2049"}, "pelmora: the terminal's size, 2049 columns by 24 rows" + bound},
      {{"1025", "2048"}, "pelmora: the terminal's size, 2048 columns by 1025 rows" + bound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("LINES=" + c.size.lines + " COLUMNS=" + c.size.columns);
    OnTerminal run = RunWithTerm("xterm-256color", "", runtime.string(), c.size);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, c.line) << "nothing but the line reaches the terminal";
  }
}

}  // namespace
