// The start-up's options on the binary with the simulated device: written
// to standard output with no terminal at all, --print reads exactly as the
// panel the same binary shows in tmux; every failure is one clear line on
// standard error with a non-zero status; and none of these runs disturbs
// a Pelmora that runs on a screen.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/temp_folder.h"
#include "tests/term/sim_device.h"
#include "tests/term/tmux.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using term_test::Tmux;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Contents(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first);
}

// Where a run's standard output goes.
enum class Output {
  kPipe,        // to the test
  kFile,        // to the file named
  kClosed,      // nowhere: the descriptor is closed
  kReaderGone,  // to a pipe nobody reads any more
};

struct Streams {
  Output output = Output::kPipe;
  const char* file = nullptr;
  bool errorClosed = false;
  std::vector<std::string> binary = {PELMORA_ON_SIM};  // and what it runs under
  bool errorReaderGone = false;  // standard error to a pipe nobody reads
};

// The real binary in a network namespace of its own: its own loopback only.
const std::vector<std::string> kLiveAlone = {"unshare", "--net", PELMORA_BINARY};

class NoScreen : public ::testing::Test {
 protected:
  // Returns once every program it ran has ended, before the folder goes.
  void TearDown() override { tmux_.reset(); }

  // The binary with standard input from /dev/null, standard output to a
  // pipe (or as the streams say), standard error to a file; no TERM at all.
  Outcome Run(std::vector<std::string> arguments, const Streams& streams = {}) {
    std::vector<std::string> argv = {"env", "-u", "TERM", "XDG_RUNTIME_DIR=" + runtime_.string()};
    argv.insert(argv.end(), streams.binary.begin(), streams.binary.end());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::string errFile = (runtime_ / "stderr").string();
    std::ofstream(errFile).flush();
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    if (streams.output == Output::kReaderGone) {
      ::close(out[0]);
      out[0] = -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (streams.output == Output::kFile)
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, streams.file, O_WRONLY, 0);
    else if (streams.output == Output::kClosed)
      posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    else
      posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    int err[2] = {-1, -1};
    if (streams.errorReaderGone) {
      EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
      ::close(err[0]);
      posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    } else if (streams.errorClosed)
      posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
    else
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_TRUNC, 0);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (err[1] >= 0) ::close(err[1]);
    Outcome o;
    char buffer[4096];
    if (out[0] >= 0) {
      for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) o.out.append(buffer, static_cast<size_t>(n));
      ::close(out[0]);
    }
    EXPECT_EQ(spawned, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    o.err = Contents(errFile);
    return o;
  }

  // The same binary on a screen, with this test's instance registry.
  std::string OnScreen() {
    if (!tmux_) tmux_ = std::make_unique<Tmux>();
    std::string pane = tmux_->Start({"env", "XDG_RUNTIME_DIR=" + runtime_.string(), PELMORA_ON_SIM}, 80, 24);
    EXPECT_TRUE(tmux_->WaitForText(pane, "Stats...")) << tmux_->ScreenText(pane);
    return pane;
  }

  // Each "  Label: value" line of --print against the screen: the row that
  // begins with the label shows exactly that value after it.
  void ExpectFieldsAsOnScreen(const std::vector<std::string>& printed, const std::vector<std::string>& screen) {
    ASSERT_EQ(printed.size(), 10u);
    EXPECT_EQ(Trimmed(screen.at(1)).rfind(printed[0], 0), 0u) << "the list shows the entry: " << screen.at(1);
    for (size_t i = 1; i < printed.size(); ++i) {
      const std::string& line = printed[i];
      ASSERT_EQ(line.substr(0, 2), "  ") << line;
      const size_t colon = line.find(':');
      const std::string label = line.substr(2, colon - 2);
      const std::string value = Trimmed(line.substr(colon + 1));
      int found = 0;
      for (const std::string& row : screen) {
        const std::string shown = Trimmed(row);
        if (shown.rfind(label, 0) != 0) continue;
        ++found;
        EXPECT_EQ(Trimmed(shown.substr(label.size())), value) << label;
      }
      EXPECT_EQ(found, 1) << label;
    }
  }

  const test::TempFolder runtime_{"no-screen"};
  std::unique_ptr<Tmux> tmux_;
};

TEST_F(NoScreen, PrintReadsAsThePanelOfEachAdapter) {
  const Outcome all = Run({"--print"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.err, "");
  const std::vector<std::string> lines = Lines(all.out);
  ASSERT_EQ(lines.size(), 21u) << all.out;
  EXPECT_EQ(lines[10], "") << "a blank line between adapters";
  EXPECT_EQ(all.out.find('\x1b'), std::string::npos) << "no control byte reaches the output";

  const std::string pane = OnScreen();
  ExpectFieldsAsOnScreen({lines.begin(), lines.begin() + 10}, tmux_->Screen(pane));
  tmux_->Keys(pane, {"Down"});
  ASSERT_TRUE(tmux_->WaitForText(pane, "198.18.1.7")) << tmux_->ScreenText(pane);
  ExpectFieldsAsOnScreen({lines.begin() + 11, lines.end()}, tmux_->Screen(pane));

  // One adapter by its platform name: its block alone.
  const Outcome one = Run({"--print", "eth1"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(Lines(one.out), std::vector<std::string>(lines.begin() + 11, lines.end()));
  EXPECT_EQ(Run({"--print=eth0"}).out, all.out.substr(0, all.out.find("\n\n") + 1));
}

TEST_F(NoScreen, ReportIsWrittenWithLineFeedsOnly) {
  const Outcome r = Run({"--report"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GT(lines.size(), 9u) << r.out;
  // The caption is drawn at random: the maker's name, or a tool's ending in "...".
  EXPECT_TRUE(lines[0] == "Oribel" || (lines[0].size() > 3 && lines[0].ends_with("...")))
      << "an advert caption first: " << lines[0];
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 9),
            (std::vector<std::string>{"www.oribel.example", "", "Current IP", "  handheld",
                                      std::string("  ") + term_test::kSimAddress, "", "Host Info",
                                      "  Host Name:\thandheld"}));
  for (const char* title : {"\n\nIP Statistics\n", "\n\nICMP Statistics ", "\n\nTCP Statistics\n", "\n\nUDP Statistics\n"})
    EXPECT_NE(r.out.find(title), std::string::npos) << title;
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
  EXPECT_EQ(r.out.back(), '\n');
}

struct Failure {
  std::vector<std::string> arguments;
  int status;
  std::string err;
};

TEST_F(NoScreen, EveryFailureIsOneClearLineAndANonZeroStatus) {
  const std::string tryHelp = "Try 'pelmora --help' for more information.\n";
  const Failure cases[] = {
      {{"--bogus"}, 2, "pelmora: unknown option '--bogus'\n" + tryHelp},
      {{"eth0"}, 2, "pelmora: unexpected argument 'eth0'\n" + tryHelp},
      {{"--print", "eth0", "eth1"}, 2, "pelmora: unexpected argument 'eth1'\n" + tryHelp},
      {{"--report", "--json"}, 2, "pelmora: only one option at a time: '--report' and '--json'\n" + tryHelp},
      {{"--print", "nosuch"}, 1, "pelmora: no adapter named 'nosuch'\n"},
      {{"--print", "Oribel Ethernet"}, 1, "pelmora: no adapter named 'Oribel Ethernet'\n"},
      {{"--print=\x1b[2J"}, 1, "pelmora: no adapter named '\\x1B[2J'\n"},
      // The program's own failure messages, as its boxes would show them.
      {{"--fail-adapters", "--print"}, 1, "pelmora: GetAdaptersInfo sizing failed with error 50\n"},
      {{"--fail-adapters", "--print", "eth0"}, 1, "pelmora: GetAdaptersInfo sizing failed with error 50\n"},
      {{"--fail-host-name", "--report"}, 1, "pelmora: Could not get IP address!\n"},
      // This binary's network is simulated and keeps no records of its own.
      {{"--json"}, 1, "pelmora: the adapters' records cannot be read\n"},
      {{"--metrics"}, 1, "pelmora: the adapters' records cannot be read\n"},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const Outcome o = Run(c.arguments);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
  }
  // Nor does a reader gone from standard error end one by a signal.
  EXPECT_EQ(Run({"--bogus"}, {.errorReaderGone = true}).status, 2);
}

TEST_F(NoScreen, HelpAndVersionGoToStandardOutput) {
  const Outcome help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: pelmora [OPTION]\n", 0), 0u) << help.out;
  const Outcome shortHelp = Run({"-h"});
  EXPECT_EQ(shortHelp.status, 0);
  EXPECT_EQ(shortHelp.out, help.out) << "-h is --help";
  const Outcome version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(Lines(version.out).at(0), "pelmora 1.0.0");
}

struct Unwritable {
  const char* name;
  std::vector<std::string> arguments;
  Streams streams;
  std::string err;
};

// Output that cannot be written fails the run, whatever stands in its way:
// a full device, a reader gone, a closed standard output (where the live
// binary's first socket would take its number and swallow the output). The
// line is said where standard error takes it.
TEST_F(NoScreen, OutputThatCannotBeWrittenIsAFailure) {
  const std::string full = "pelmora: cannot write the output: No space left on device\n";
  const std::string gone = "pelmora: cannot write the output: Broken pipe\n";
  const std::string closed = "pelmora: cannot write the output: standard output is closed\n";
  const Unwritable cases[] = {
      {"--print to a full device", {"--print"}, {Output::kFile, "/dev/full"}, full},
      {"--report to a full device", {"--report"}, {Output::kFile, "/dev/full"}, full},
      {"--help to a full device", {"--help"}, {Output::kFile, "/dev/full"}, full},
      {"--print to a reader gone", {"--print"}, {Output::kReaderGone}, gone},
      {"--version to a reader gone", {"--version"}, {Output::kReaderGone}, gone},
      {"--print closed", {"--print"}, {Output::kClosed}, closed},
      {"--report closed", {"--report"}, {Output::kClosed}, closed},
      {"--help closed", {"--help"}, {Output::kClosed}, closed},
      {"--version closed", {"--version"}, {Output::kClosed}, closed},
      {"live --json closed", {"--json"}, {Output::kClosed, nullptr, false, kLiveAlone}, closed},
      {"live --print closed", {"--print"}, {Output::kClosed, nullptr, false, kLiveAlone}, closed},
      {"live --json closed, standard error too", {"--json"}, {Output::kClosed, nullptr, true, kLiveAlone}, ""},
      {"--print to a reader gone, standard error closed", {"--print"}, {Output::kReaderGone, nullptr, true}, ""},
  };
  for (const Unwritable& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Run(c.arguments, c.streams);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.err);
  }
}

// A screen run with standard error closed: descriptor 2 stands on
// /dev/null, not on the first pipe or socket the run opened.
TEST_F(NoScreen, AClosedStandardErrorIsTakenByNothingElse) {
  if (!tmux_) tmux_ = std::make_unique<Tmux>();
  const std::string pane = tmux_->Start(
      {"env", "XDG_RUNTIME_DIR=" + runtime_.string(), "sh", "-c", "exec \"$0\" 2>&-", PELMORA_ON_SIM}, 80, 24);
  ASSERT_TRUE(tmux_->WaitForText(pane, "Stats...")) << tmux_->ScreenText(pane);
  const std::string fds = "/proc/" + tmux_->Format(pane, "#{pane_pid}") + "/fd/";
  EXPECT_EQ(fs::read_symlink(fds + "2"), "/dev/null");
  EXPECT_EQ(fs::read_symlink(fds + "1"), tmux_->Format(pane, "#{pane_tty}"));
}

// The modes open no screen, so they neither claim the single instance nor
// bring a running one forward.
TEST_F(NoScreen, ARunningPelmoraIsLeftAlone) {
  const std::string first = OnScreen();
  const std::string before = tmux_->ScreenText(first);
  const std::string other = tmux_->Start({"sleep", "60"}, 80, 24);  // now the active window
  // What the instance registry holds (the runs' own error files aside).
  const auto registry = [&] {
    std::vector<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(runtime_.path()))
      if (!e.path().string().ends_with("/stderr")) entries.push_back(e.path().string());
    std::sort(entries.begin(), entries.end());
    return entries;
  };
  const std::vector<std::string> claimed = registry();
  ASSERT_FALSE(claimed.empty()) << "the screen run holds the claim";
  for (const char* option : {"--print", "--report", "--help"}) {
    const Outcome o = Run({option});
    EXPECT_EQ(o.status, 0) << option << ": " << o.err;
    EXPECT_FALSE(o.out.empty()) << option;
  }
  EXPECT_EQ(registry(), claimed) << "nothing claimed";
  EXPECT_EQ(tmux_->Format(other, "#{window_active}"), "1") << "the running one was not brought forward";
  EXPECT_EQ(tmux_->ScreenText(first), before);
}

}  // namespace
