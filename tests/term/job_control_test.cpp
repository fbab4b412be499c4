// Pelmora under a shell's job control, in tmux, as a terminal program is
// used: a stop signal (Ctrl+Z, SIGTTIN, SIGTTOU) stops it with the shell's
// screen back, the cursor shown, keypad and mouse off; fg brings its screen
// back whole; bg, or a start in the background, leaves the shell's screen
// alone (it stops at the terminal until it is in the foreground); and a
// SIGCONT after a stop no handler saw (SIGSTOP) draws the screen whole over
// whatever was written meanwhile. Stopped in the background, it is still
// ended by an ending signal and the SIGCONT after it, as kill %1 and
// timeout send them.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/temp_folder.h"
#include "tests/term/tmux.h"

namespace {

using namespace std::chrono_literals;
using term_test::Tmux;

// What the terminal is asked to be, as tmux reports it: the alternate
// screen, the cursor shown, the keypad's application mode, mouse reporting.
constexpr char kModes[] = "#{alternate_on} #{cursor_flag} #{keypad_flag} #{mouse_any_flag}";
constexpr char kPelmoraModes[] = "1 0 1 1";
constexpr char kShellModes[] = "0 1 0 0";

// A file of a process in /proc, empty once the process is gone (a read
// then fails with ESRCH, which a stream would throw).
std::string ProcText(const std::string& path) {
  char text[1024];
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  const ssize_t length = ::read(fd, text, sizeof text);
  ::close(fd);
  return length > 0 ? std::string(text, length) : "";
}

// A process's state letter (R, S, T, ...), or '?' once it is gone.
char StateOf(pid_t pid) {
  const std::string stat = ProcText("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ::usleep(5000);
  }
  return true;
}

class JobControl : public ::testing::Test {
 protected:
  // An interactive bash in a pane of its own, at its prompt.
  std::string StartShell() {
    const std::string pane = tmux_.Start({"env", "PS1=$ ", "XDG_RUNTIME_DIR=" + runtime_.string(), "bash", "--norc",
                                          "--noprofile", "-i"},
                                         80, 24);
    EXPECT_TRUE(tmux_.WaitForText(pane, "$")) << tmux_.ScreenText(pane);
    return pane;
  }

  // Starts Pelmora from the shell and waits for its screen; its pid.
  pid_t StartPelmora(const std::string& shellPane) {
    tmux_.Bytes(shellPane, std::string(PELMORA_ON_SIM) + "\r");
    EXPECT_TRUE(tmux_.WaitForText(shellPane, "Stats...")) << tmux_.ScreenText(shellPane);
    return PelmoraOf(shellPane);
  }

  // The Pelmora the shell started (its children include the commands it
  // runs before).
  pid_t PelmoraOf(const std::string& shellPane) {
    const std::string shell = tmux_.Format(shellPane, "#{pane_pid}");
    const std::string name = std::filesystem::path(PELMORA_ON_SIM).filename().string().substr(0, 15);
    pid_t found = 0;
    Eventually([&] {
      std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
      for (pid_t pid; children >> pid;) {
        if (ProcText("/proc/" + std::to_string(pid) + "/comm") == name + "\n") found = pid;
      }
      return found != 0;
    });
    return found;
  }

  // Whether the shell's job list comes to say this of the job, asked
  // afresh until it does (a job's state changes after the shell's notice).
  bool JobsSay(const std::string& pane, const std::string& text) {
    for (int ask = 0; ask < 20; ++ask) {
      tmux_.Bytes(pane, "clear; jobs -l\r");
      if (tmux_.WaitFor(pane, [&](const std::string& s) { return s.find(text) != std::string::npos; }, 500ms))
        return true;
    }
    return false;
  }

  std::string Modes(const std::string& pane) { return tmux_.Format(pane, kModes); }

  // Whether Pelmora's claim is held: its lock and socket in the runtime
  // folder.
  bool Claimed() const {
    const std::filesystem::path folder = runtime_ / "pelmora";
    return std::filesystem::exists(folder) && !std::filesystem::is_empty(folder);
  }

  bool Shows(const std::string& pane, const std::string& text) {
    return tmux_.ScreenText(pane).find(text) != std::string::npos;
  }

  bool ShowsAgain(const std::string& pane, const std::string& screen) {
    return tmux_.WaitFor(pane, [&](const std::string& now) { return now == screen; });
  }

  const test::TempFolder runtime_{"jobs"};
  Tmux tmux_;
};

struct StopSignal {
  const char* name;
  int signal;        // sent by kill; 0: typed as Ctrl+Z
  const char* told;  // how the shell's job list tells the stop
};

// Each stop signal, then bg, and a start in the background: continued in
// the background or started there, Pelmora waits stopped at the terminal,
// drawing nothing over the shell's screen, until fg.
TEST_F(JobControl, AStopPutsTheTerminalBackAndFgBringsTheScreenBackWhole) {
  const StopSignal stops[] = {
      {"Ctrl+Z", 0, " Stopped  "},
      {"SIGTSTP", SIGTSTP, " Stopped  "},
      {"SIGTTIN", SIGTTIN, " Stopped (tty input)"},
      {"SIGTTOU", SIGTTOU, " Stopped (tty output)"},
  };
  const std::string pane = StartShell();
  const pid_t pelmora = StartPelmora(pane);
  ASSERT_GT(pelmora, 0);
  const std::string screen = tmux_.ScreenText(pane);
  EXPECT_EQ(Modes(pane), kPelmoraModes);
  for (const StopSignal& stop : stops) {
    SCOPED_TRACE(stop.name);
    if (stop.signal)
      ASSERT_EQ(::kill(pelmora, stop.signal), 0);
    else
      tmux_.Keys(pane, {"C-z"});
    ASSERT_TRUE(Eventually([&] { return StateOf(pelmora) == 'T'; }));
    ASSERT_TRUE(tmux_.WaitForText(pane, "Stopped")) << tmux_.ScreenText(pane);
    EXPECT_EQ(Modes(pane), kShellModes) << "the terminal put back";
    EXPECT_FALSE(Shows(pane, "Stats...")) << "the shell's own screen:\n" << tmux_.ScreenText(pane);
    EXPECT_TRUE(JobsSay(pane, std::to_string(pelmora) + stop.told)) << tmux_.ScreenText(pane);

    tmux_.Bytes(pane, "fg\r");
    EXPECT_TRUE(ShowsAgain(pane, screen)) << "the screen back whole:\n" << tmux_.ScreenText(pane);
    EXPECT_EQ(Modes(pane), kPelmoraModes);
  }
  // Still itself: a key works as before.
  tmux_.Keys(pane, {"F10"});
  ASSERT_TRUE(tmux_.WaitForText(pane, "About Pelmora")) << tmux_.ScreenText(pane);
  tmux_.Keys(pane, {"Escape"});
  ASSERT_TRUE(ShowsAgain(pane, screen)) << tmux_.ScreenText(pane);

  {
    SCOPED_TRACE("bg");
    tmux_.Keys(pane, {"C-z"});
    ASSERT_TRUE(Eventually([&] { return StateOf(pelmora) == 'T'; }));
    tmux_.Bytes(pane, "bg\r");
    EXPECT_TRUE(JobsSay(pane, std::to_string(pelmora) + " Stopped (tty output)")) << tmux_.ScreenText(pane);
    EXPECT_FALSE(Shows(pane, "Stats...")) << tmux_.ScreenText(pane);
    EXPECT_EQ(Modes(pane), kShellModes);
    tmux_.Bytes(pane, "fg\r");
    EXPECT_TRUE(ShowsAgain(pane, screen)) << tmux_.ScreenText(pane);
    tmux_.Keys(pane, {"C-c"});
    ASSERT_TRUE(Eventually([&] { return StateOf(pelmora) == '?'; }));
  }
  {
    SCOPED_TRACE("started in the background");
    tmux_.Bytes(pane, "clear; " + std::string(PELMORA_ON_SIM) + " &\r");
    const pid_t second = PelmoraOf(pane);
    EXPECT_TRUE(JobsSay(pane, std::to_string(second) + " Stopped (tty output)")) << tmux_.ScreenText(pane);
    EXPECT_FALSE(Shows(pane, "Stats...")) << tmux_.ScreenText(pane);
    EXPECT_EQ(Modes(pane), kShellModes);
    tmux_.Bytes(pane, "fg\r");
    EXPECT_TRUE(ShowsAgain(pane, screen)) << tmux_.ScreenText(pane);
  }
}

struct EndOfAStoppedOne {
  const char* name;
  int signal;  // sent by kill, then SIGCONT; 0: the shell's kill %1
  bool byCtrlZ;  // stopped by Ctrl+Z, or else by SIGSTOP (the terminal left as Pelmora had it)
};

// Stopped in the background, where it stops again at each SIGCONT until it
// is in the foreground: an ending signal and a SIGCONT, or the shell's
// kill %1 (which sends both), end it as a normal end, with the claim
// dropped and the shell's terminal back.
TEST_F(JobControl, AnEndingSignalAndSigcontEndItStoppedInTheBackground) {
  const EndOfAStoppedOne ends[] = {
      {"kill %1", 0, true},
      {"SIGTERM", SIGTERM, true},
      {"SIGHUP", SIGHUP, true},
      {"SIGINT", SIGINT, true},
      {"SIGTERM after SIGSTOP", SIGTERM, false},
  };
  const std::string pane = StartShell();
  for (const EndOfAStoppedOne& end : ends) {
    SCOPED_TRACE(end.name);
    tmux_.Bytes(pane, "clear\r");
    const pid_t pelmora = StartPelmora(pane);
    ASSERT_GT(pelmora, 0);
    if (end.byCtrlZ)
      tmux_.Keys(pane, {"C-z"});
    else
      ASSERT_EQ(::kill(pelmora, SIGSTOP), 0);
    ASSERT_TRUE(Eventually([&] { return StateOf(pelmora) == 'T'; }));
    tmux_.Bytes(pane, "bg\r");
    ASSERT_TRUE(JobsSay(pane, std::to_string(pelmora) + " Stopped (tty output)")) << tmux_.ScreenText(pane);
    ASSERT_TRUE(Claimed());
    ASSERT_EQ(Modes(pane), end.byCtrlZ ? kShellModes : kPelmoraModes);
    if (end.signal) {
      ASSERT_EQ(::kill(pelmora, end.signal), 0);
      ASSERT_EQ(::kill(pelmora, SIGCONT), 0);
    } else {
      tmux_.Bytes(pane, "kill %1\r");
    }
    ASSERT_TRUE(Eventually([&] { return StateOf(pelmora) == '?'; })) << "state " << StateOf(pelmora);
    // The shell tells how the job ended at its next prompt.
    tmux_.Bytes(pane, "\r");
    EXPECT_TRUE(tmux_.WaitForText(pane, "Exit 1")) << tmux_.ScreenText(pane);
    EXPECT_FALSE(Claimed()) << "the claim dropped";
    EXPECT_EQ(Modes(pane), kShellModes) << "the terminal as the shell has it";
    EXPECT_FALSE(Shows(pane, "Stats...")) << tmux_.ScreenText(pane);
  }
  {
    // timeout runs it in a process group of its own, in the background,
    // and ends it with SIGTERM and SIGCONT.
    SCOPED_TRACE("timeout");
    tmux_.Bytes(pane, "clear; timeout 1 " + std::string(PELMORA_ON_SIM) + "; echo \"ended $?\"\r");
    EXPECT_TRUE(tmux_.WaitForText(pane, "ended 124")) << tmux_.ScreenText(pane);
    EXPECT_FALSE(Claimed()) << "the claim dropped";
    EXPECT_EQ(Modes(pane), kShellModes);
  }
}

// SIGSTOP cannot be answered, and the shell writes its notice over the
// screen; the SIGCONT of fg draws the screen whole again.
TEST_F(JobControl, SigcontAfterSigstopDrawsTheScreenWhole) {
  const std::string pane = StartShell();
  const pid_t pelmora = StartPelmora(pane);
  const std::string screen = tmux_.ScreenText(pane);
  ASSERT_EQ(::kill(pelmora, SIGSTOP), 0);
  ASSERT_TRUE(Eventually([&] { return StateOf(pelmora) == 'T'; }));
  ASSERT_TRUE(tmux_.WaitForText(pane, "Stopped")) << tmux_.ScreenText(pane);
  tmux_.Bytes(pane, "fg\r");
  EXPECT_TRUE(ShowsAgain(pane, screen)) << tmux_.ScreenText(pane);
  EXPECT_EQ(Modes(pane), kPelmoraModes);
}

}  // namespace
