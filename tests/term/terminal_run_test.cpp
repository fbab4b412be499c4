// Pelmora in tmux, read back with capture-pane, as a person would use it:
// on the simulated device, and the real binary in a network namespace of
// the test's own (veth on 198.18.0.0/15).
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/case_name.h"
#include "tests/temp_folder.h"
#include "tests/term/children.h"
#include "tests/term/sim_device.h"
#include "tests/term/styled_cells.h"
#include "tests/term/tmux.h"

namespace {

namespace fs = std::filesystem;
using term_test::Find;
using term_test::Tmux;

struct Binary {
  const char* name;
  const char* path;
  bool live;  // the real network backend, run in a namespace of its own
};

// How a case's binary shows in test listings, where CTest also names the
// case by it.
void PrintTo(const Binary& binary, std::ostream* out) { *out << binary.name; }

const Binary kBinaries[] = {
    {"simulated", PELMORA_ON_SIM, false},
    {"live", PELMORA_BINARY, true},
};

std::string LeaseText(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y (GMT)", &tm);
  return text;
}

// count characters of a UTF-8 line from a character position on.
std::string Cells(const std::string& line, int from, int count) {
  std::string out;
  int column = -1;
  for (size_t i = 0; i < line.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
    if (column >= from + count) break;
    if (column >= from) out += line[i];
  }
  return out;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TerminalRun : public ::testing::TestWithParam<Binary> {
 protected:
  void SetUp() override {
    if (GetParam().live) MakeNamespace();
  }

  // Before the folder goes.
  void TearDown() override {
    tmux_.reset();  // returns once every program it ran has ended
    if (!namespace_.empty()) term_test::Run({"ip", "netns", "delete", namespace_});
  }

  // Two ends of a veth pair in a namespace made for this test alone.
  void MakeNamespace() {
    namespace_ = "pelmora-term-" + std::to_string(::getpid());
    const std::vector<std::vector<std::string>> steps = {
        {"ip", "netns", "add", namespace_},
        {"ip", "-n", namespace_, "link", "add", "pt0", "type", "veth", "peer", "name", "pt1"},
        {"ip", "-n", namespace_, "address", "add", "198.18.4.1/24", "dev", "pt0"},
        {"ip", "-n", namespace_, "address", "add", "198.18.4.2/24", "dev", "pt1"},
        {"ip", "-n", namespace_, "link", "set", "pt0", "up"},
        {"ip", "-n", namespace_, "link", "set", "pt1", "up"},
        {"ip", "-n", namespace_, "link", "set", "lo", "up"},
    };
    for (const auto& step : steps) {
      auto r = term_test::Run(step);
      ASSERT_EQ(r.status, 0) << step[3] << ": " << r.output;
    }
  }

  // Pelmora as the pane's program: in the test's namespace for the live
  // backend, with this test's own instance registry.
  std::vector<std::string> Pelmora() const {
    std::vector<std::string> command;
    if (GetParam().live) command = {"ip", "netns", "exec", namespace_};
    command.insert(command.end(), {"env", "XDG_RUNTIME_DIR=" + runtime_});
    command.insert(command.end(), environment_.begin(), environment_.end());
    command.push_back(GetParam().path);
    command.insert(command.end(), arguments_.begin(), arguments_.end());
    return command;
  }

  // Pelmora in a new pane, inside a shell that writes its exit code to a
  // file of its own (tmux learns a pane's status only now and then).
  struct Launched {
    std::string pane;
    std::string statusFile;
  };
  Launched Launch(int columns = 80, int rows = 24) {
    std::string status = runtime_ + "/status-" + std::to_string(launches_++);
    return {Start(PelmoraIn("\"$@\"; echo $? > " + status), columns, rows), status};
  }

  // The exit code of a launched Pelmora, or -1 when it did not end.
  static int ExitCode(const Launched& launched) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      std::string status = Contents(launched.statusFile);
      if (!status.empty() && status.back() == '\n') return std::atoi(status.c_str());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  // Pelmora inside a shell that notes the terminal's modes before and
  // after it, and its exit code, then stays for more input.
  std::vector<std::string> PelmoraInShell() const {
    return PelmoraIn("stty -g > " + runtime_ + "/before; \"$@\"; echo \"ended with $?\"; " +
                     "stty -g > " + runtime_ + "/after; PS1='ready> ' exec sh");
  }

  // Pelmora as "$@" of a shell script. When the pane hangs up, the shell
  // waits for Pelmora before it ends: a shell that ended first would leave
  // Pelmora's process group orphaned, and the kernel's SIGCONT to such a
  // group cancels the stop the leak checker's tracer waits for at
  // Pelmora's exit (under the sanitizers it then never ends).
  std::vector<std::string> PelmoraIn(const std::string& script) const {
    std::vector<std::string> command = {"sh", "-c", "trap : HUP; " + script, "sh"};
    auto pelmora = Pelmora();
    command.insert(command.end(), pelmora.begin(), pelmora.end());
    return command;
  }

  std::string Start(const std::vector<std::string>& command, int columns = 80, int rows = 24) {
    if (!tmux_) tmux_ = std::make_unique<Tmux>();
    std::string pane = tmux_->Start(command, columns, rows);
    EXPECT_EQ(pane.substr(0, 1), "%") << "tmux started no pane: " << pane;
    return pane;
  }

  // What the panel must show at 80 x 24: the title on the first row, the
  // menu bar on the last, every label and button, the chosen adapter.
  void ExpectPanel(const std::string& pane) {
    ASSERT_TRUE(tmux_->WaitForText(pane, "Stats...")) << tmux_->ScreenText(pane);
    auto screen = tmux_->Screen(pane);
    std::string all = tmux_->ScreenText(pane);
    EXPECT_EQ(Find(screen, "Pelmora").first, 0) << all;
    EXPECT_EQ(Find(screen, "File").first, 23) << all;
    for (const char* label : {"Adapter address", "IP address", "Subnet mask", "Default gateway",
                              "DHCP server", "Primary WINS", "Secondary WINS", "Lease obtained",
                              "Lease expires", "Renew", "Release", "Stats..."})
      EXPECT_NE(Find(screen, label).first, -1) << label << "\n" << all;
    if (GetParam().live) {
      EXPECT_NE(all.find("198.18.4."), std::string::npos) << all;
    } else {
      EXPECT_NE(all.find(term_test::kSimDescription), std::string::npos) << all;
      EXPECT_NE(all.find(term_test::kSimAddress), std::string::npos) << all;
      EXPECT_NE(all.find(term_test::kSimDhcpServer), std::string::npos) << all;
      EXPECT_NE(all.find(LeaseText(term_test::kSimLeaseObtained)), std::string::npos) << all;
      EXPECT_NE(all.find(LeaseText(term_test::kSimLeaseExpires)), std::string::npos) << all;
    }
  }

  void CloseByMenu(const std::string& pane) {
    tmux_->Keys(pane, {"F10"});
    ASSERT_TRUE(tmux_->WaitForText(pane, "Close")) << tmux_->ScreenText(pane);
    tmux_->Keys(pane, {"Up", "Enter"});  // Close is the last item
  }

  void Tap(const std::string& pane, const std::string& text) {
    auto [row, column] = Find(tmux_->Screen(pane), text);
    ASSERT_NE(row, -1) << text << "\n" << tmux_->ScreenText(pane);
    tmux_->Mouse(pane, column, row);
  }

  const test::TempFolder folder_{"term-run"};
  const std::string runtime_ = folder_.string();
  std::string namespace_;
  std::unique_ptr<Tmux> tmux_;
  int launches_ = 0;
  std::vector<std::string> environment_;  // NAME=value for the next launches
  std::vector<std::string> arguments_;    // for the next launches
};

TEST_P(TerminalRun, ShowsTheWholePanelAt80x24AndTheSameCentredAt120x40) {
  Launched small = Launch(80, 24);
  ExpectPanel(small.pane);
  auto panel = tmux_->Screen(small.pane);
  Tmux& tmux = *tmux_;
  CloseByMenu(small.pane);
  EXPECT_EQ(ExitCode(small), 1);

  std::string large = Launch(120, 40).pane;
  ASSERT_TRUE(tmux.WaitForText(large, "Stats...")) << tmux.ScreenText(large);
  auto screen = tmux.Screen(large);
  screen.resize(40);
  panel.resize(24);
  for (int row = 0; row < 40; ++row) {
    bool inside = row >= 8 && row < 32;
    EXPECT_EQ(Trimmed(Cells(screen[row], 0, 20)), "") << row;
    EXPECT_EQ(Trimmed(Cells(screen[row], 20, 80)), inside ? Trimmed(panel[row - 8]) : "") << row;
  }
}

// Nothing of the screen in a colour, and no colour left on for a row.
bool Uncoloured(const std::vector<term_test::StyledCell>& row) {
  for (const auto& cell : row)
    if (cell.style.foreground != -1 || cell.style.background != -1) return false;
  return true;
}

// White as the basic, the bright and the 256-colour palettes name it.
bool White(int colour) { return colour == 7 || colour == 15 || colour == 231; }

// The look each kind of terminal gets, read back from tmux's record of the
// cells: the fixed colours of a 256-colour terminal, the eight basic ones
// on an 8-colour terminal, none for NO_COLOR. In each, bold is given only
// to white text (many terminals show bold dark text brighter, as grey), the
// buttons' labels are dark text at normal intensity, and the title bar's
// "ok" is drawn as a button, apart from the bar.
TEST_P(TerminalRun, EachTerminalGetsALookItShowsReadably) {
  struct Terminal {
    const char* name;
    std::vector<std::string> environment;
    int colours;  // 256, 8, or 0 for none
  };
  const Terminal terminals[] = {
      {"tmux-256color", {}, 256}, {"xterm", {"TERM=xterm"}, 8}, {"NO_COLOR", {"NO_COLOR=1"}, 0}};
  for (const Terminal& terminal : terminals) {
    SCOPED_TRACE(terminal.name);
    environment_ = terminal.environment;
    Launched run = Launch();
    ExpectPanel(run.pane);
    Tmux& tmux = *tmux_;
    auto panelText = tmux.Screen(run.pane);
    auto panel = term_test::StyledCells(tmux.StyledScreen(run.pane));
    tmux.Keys(run.pane, {"F10", "Enter"});
    ASSERT_TRUE(tmux.WaitForText(run.pane, "Pelmora version")) << tmux.ScreenText(run.pane);
    auto aboutText = tmux.Screen(run.pane);
    auto about = term_test::StyledCells(tmux.StyledScreen(run.pane));
    tmux.Keys(run.pane, {"Escape"});
    ASSERT_TRUE(tmux.WaitForText(run.pane, "Stats...")) << tmux.ScreenText(run.pane);
    CloseByMenu(run.pane);
    ASSERT_EQ(ExitCode(run), 1);  // one instance at a time
    ASSERT_GE(panel.size(), 24u);
    ASSERT_GE(about.size(), 24u);

    for (const auto* screen : {&panel, &about})
      for (const auto& row : *screen)
        for (const auto& cell : row) {
          const term_test::CellStyle& s = cell.style;
          if (terminal.colours == 0) {
            EXPECT_EQ(s.foreground, -1) << cell.text;
            EXPECT_EQ(s.background, -1) << cell.text;
            EXPECT_FALSE(s.bold) << "no bold without colour: the ground is the terminal's own";
          } else if (s.bold) {
            EXPECT_TRUE(White(s.foreground) && !s.reverse) << "bold " << s.foreground << " " << cell.text;
          }
          if (terminal.colours == 8) {
            EXPECT_LT(s.foreground, 8) << cell.text;
            EXPECT_LT(s.background, 8) << cell.text;
          }
        }

    auto title = StyleAt(panel, 0, 1);
    if (terminal.colours == 0) {
      EXPECT_TRUE(title.reverse) << "a reversed title bar";
    } else {
      EXPECT_TRUE(White(title.foreground)) << "light text on the title bar";
      EXPECT_TRUE(terminal.colours == 8 ? title.background == 4 : title.background >= 16)
          << "on blue, and with 256 colours on a fixed one, not the scheme's: " << title.background;
    }

    auto dialog = StyleAt(panel, 2, 1);
    auto [fieldRow, fieldColumn] = Find(panelText, GetParam().live ? "198.18.4." : term_test::kSimAddress);
    ASSERT_GT(fieldRow, 0);
    EXPECT_NE(StyleAt(panel, fieldRow, fieldColumn), dialog) << "a field's extent shows";

    struct Label {
      const char* find;  // where the label is found
      int offset;        // and where it begins from there
    };
    term_test::CellStyle button;
    for (Label label : {Label{"[ R", 2}, Label{"Renew", 0}, Label{"Release", 0}, Label{"Stats...", 0}}) {
      auto [row, column] = Find(panelText, label.find);
      ASSERT_GT(row, 0) << label.find;
      button = StyleAt(panel, row, column + label.offset);
      EXPECT_FALSE(button.bold) << label.find << ": dark text at normal intensity";
      EXPECT_FALSE(button.reverse) << label.find << " has not the focus";
      EXPECT_TRUE(terminal.colours == 0 || !White(button.foreground)) << label.find;
    }

    auto [okRow, okColumn] = Find(aboutText, " ok");
    ASSERT_EQ(okRow, 0) << "the Done button on the title bar";
    auto ok = StyleAt(about, 0, okColumn + 1);
    EXPECT_NE(ok, StyleAt(about, 0, 1)) << "ok stands apart from the bar";
    EXPECT_EQ(ok, button) << "and looks as a button";
    // (tmux's record leaves out the blank after it, which a terminal with
    // background colour erase gets as a clear to the end of the row.)
    EXPECT_EQ(StyleAt(about, 0, okColumn), ok) << "with a blank of the button before it";
  }
}

TEST_P(TerminalRun, ATooSmallTerminalShowsTheSizeItNeedsUntilItIsResized) {
  std::string pane = Launch(60, 20).pane;
  ASSERT_TRUE(tmux_->WaitForText(pane, "Pelmora needs 80 x 24; this terminal is 60 x 20."))
      << tmux_->ScreenText(pane);
  EXPECT_EQ(tmux_->ScreenText(pane).find("Stats..."), std::string::npos);
  tmux_->Resize(pane, 70, 22);
  ASSERT_TRUE(tmux_->WaitForText(pane, "this terminal is 70 x 22.")) << tmux_->ScreenText(pane);
  // Smaller still, the notice is wrapped or worded shorter, never cut.
  const std::vector<std::pair<std::pair<int, int>, std::vector<std::string>>> smaller = {
      {{40, 10}, {"Pelmora needs 80 x 24; this terminal is", "40 x 10."}},
      {{10, 3}, {"Needs", "80 x 24;", "is 10 x 3."}},
  };
  for (const auto& [size, lines] : smaller) {
    tmux_->Resize(pane, size.first, size.second);
    ASSERT_TRUE(tmux_->WaitForText(pane, lines.back())) << tmux_->ScreenText(pane);
    std::vector<std::string> shown;
    for (const std::string& row : tmux_->Screen(pane))
      if (!Trimmed(row).empty()) shown.push_back(Trimmed(row.substr(row.find_first_not_of(' '))));
    EXPECT_EQ(shown, lines) << tmux_->ScreenText(pane);
  }
  tmux_->Resize(pane, 80, 24);
  ExpectPanel(pane);
  EXPECT_EQ(tmux_->ScreenText(pane).find("needs"), std::string::npos);
}

TEST_P(TerminalRun, StatisticsAboutAndCloseByKeys) {
  Launched run = Launch();
  const std::string& pane = run.pane;
  ExpectPanel(pane);
  Tmux& tmux = *tmux_;
  // The list, "R", "Renew", "Release", then "Stats...".
  tmux.Keys(pane, {"Tab", "Tab", "Tab", "Tab", "Enter"});
  ASSERT_TRUE(tmux.WaitForText(pane, "Pelmora Statistics")) << tmux.ScreenText(pane);
  auto field = Find(tmux.Screen(pane), "Pelmora Statistics");
  for (int i = 0; i < 60 && tmux.ScreenText(pane).find("UDP Listener Table") == std::string::npos; ++i)
    tmux.Mouse(pane, 20, 10, 65);  // the wheel over the report
  EXPECT_TRUE(tmux.WaitForText(pane, "Entries in UDP Listener Table")) << tmux.ScreenText(pane);
  EXPECT_EQ(field.first, 0);

  tmux.Keys(pane, {"Escape"});
  ASSERT_TRUE(tmux.WaitFor(pane, [](const std::string& s) {
    return s.find("Stats...") != std::string::npos && s.find("Statistics") == std::string::npos;
  })) << tmux.ScreenText(pane);

  tmux.Keys(pane, {"F10"});
  ASSERT_TRUE(tmux.WaitForText(pane, "About Pelmora")) << tmux.ScreenText(pane);
  tmux.Keys(pane, {"Enter"});  // the first item
  ASSERT_TRUE(tmux.WaitForText(pane, "Pelmora version 1.0.0")) << tmux.ScreenText(pane);
  EXPECT_EQ(Find(tmux.Screen(pane), "About Pelmora").first, 0);
  tmux.Keys(pane, {"Enter"});
  ASSERT_TRUE(tmux.WaitFor(pane, [](const std::string& s) {
    return s.find("Stats...") != std::string::npos && s.find("version 1.0.0") == std::string::npos;
  })) << tmux.ScreenText(pane);

  tmux.Keys(pane, {"M-f"});
  ASSERT_TRUE(tmux.WaitForText(pane, "Close")) << tmux.ScreenText(pane);
  tmux.Keys(pane, {"Down", "Enter"});
  EXPECT_EQ(ExitCode(run), 1);
}

TEST_P(TerminalRun, TapsOnButtonsTheListTheMenuAndTheTitleBar) {
  Launched run = Launch();
  const std::string& pane = run.pane;
  ExpectPanel(pane);
  Tmux& tmux = *tmux_;
  Tap(pane, "Stats...");
  ASSERT_TRUE(tmux.WaitForText(pane, "Pelmora Statistics")) << tmux.ScreenText(pane);
  Tap(pane, "ok");
  ASSERT_TRUE(tmux.WaitFor(pane, [](const std::string& s) {
    return s.find("Statistics") == std::string::npos && s.find("Stats...") != std::string::npos;
  })) << tmux.ScreenText(pane);

  if (!GetParam().live) {
    Tap(pane, term_test::kSimDescription);  // opens the list
    ASSERT_TRUE(tmux.WaitForText(pane, "Evil")) << tmux.ScreenText(pane);
    Tap(pane, "Evil");
    ASSERT_TRUE(tmux.WaitForText(pane, "198.18.1.7")) << tmux.ScreenText(pane);
  }

  Tap(pane, "File");
  ASSERT_TRUE(tmux.WaitForText(pane, "Close")) << tmux.ScreenText(pane);
  Tap(pane, "Close");
  EXPECT_EQ(ExitCode(run), 1);
}

TEST_P(TerminalRun, ASecondStartEndsWithZeroAndBringsTheFirstForward) {
  std::string first = Launch().pane;
  ExpectPanel(first);
  // A new window, now the active one; its standard error to a file.
  const std::string errors = runtime_ + "/second-errors", status = runtime_ + "/second-status";
  const Launched second{Start(PelmoraIn("\"$@\" 2> " + errors + "; echo $? > " + status)), status};
  EXPECT_EQ(ExitCode(second), 0);
  EXPECT_EQ(Contents(errors),
            "pelmora: Pelmora already runs for this user and network namespace: it was brought forward\n");
  EXPECT_TRUE(tmux_->WaitFor(first, [&](const std::string&) {
    return tmux_->Format(first, "#{pane_active}#{window_active}") == "11";
  })) << "the first instance selected its pane";
  EXPECT_EQ(tmux_->Format(first, "#{pane_dead}"), "0");
  ExpectPanel(first);
}

TEST_P(TerminalRun, SigtermWithTheStatisticsOpenEndsItAndTheTerminalWorksAgain) {
  std::string pane = Start(PelmoraInShell());
  ExpectPanel(pane);
  Tmux& tmux = *tmux_;
  tmux.Keys(pane, {"Tab", "Tab", "Tab", "Tab", "Enter"});
  ASSERT_TRUE(tmux.WaitForText(pane, "Pelmora Statistics")) << tmux.ScreenText(pane);
  EXPECT_EQ(tmux.Format(pane, "#{alternate_on}#{cursor_flag}"), "10");

  std::string shell = tmux.Format(pane, "#{pane_pid}");
  std::string children = Contents("/proc/" + shell + "/task/" + shell + "/children");
  pid_t pelmora = std::atoi(children.c_str());
  ASSERT_GT(pelmora, 0) << children;
  ASSERT_EQ(::kill(pelmora, SIGTERM), 0);

  ASSERT_TRUE(tmux.WaitForText(pane, "ended with 1")) << tmux.ScreenText(pane);
  ASSERT_TRUE(tmux.WaitForText(pane, "ready>")) << tmux.ScreenText(pane);
  EXPECT_EQ(tmux.Format(pane, "#{alternate_on}#{cursor_flag}"), "01") << "main screen, cursor shown";
  EXPECT_EQ(Contents(runtime_ + "/before"), Contents(runtime_ + "/after")) << "terminal modes";
  tmux.Bytes(pane, "echo typed-back");
  EXPECT_TRUE(tmux.WaitForText(pane, "ready> echo typed-back")) << "echo is on\n" << tmux.ScreenText(pane);
  EXPECT_TRUE(fs::is_empty(runtime_ + "/pelmora")) << "a normal end drops the claim";
}

TEST_P(TerminalRun, EnterF4AndAltDownOpenTheAdapterListAndEnterPicksWithoutEnding) {
  Launched run = Launch();
  const std::string& pane = run.pane;
  ExpectPanel(pane);
  Tmux& tmux = *tmux_;
  // Open, the list covers the row under it with its entries.
  auto listOpen = [&] { return Trimmed(tmux.Screen(pane).at(2)) != ""; };
  for (const char* opener : {"Enter", "F4", "M-Down"}) {
    SCOPED_TRACE(opener);
    tmux.Keys(pane, {opener});
    ASSERT_TRUE(tmux.WaitFor(pane, [&](const std::string&) { return listOpen(); })) << tmux.ScreenText(pane);
    tmux.Keys(pane, {"Escape"});
    ASSERT_TRUE(tmux.WaitFor(pane, [&](const std::string&) { return !listOpen(); })) << tmux.ScreenText(pane);
  }
  tmux.Keys(pane, {"Enter"});
  ASSERT_TRUE(tmux.WaitFor(pane, [&](const std::string&) { return listOpen(); }));
  std::string other = Trimmed(tmux.Screen(pane).at(3)).substr(1, 3);  // the second entry
  tmux.Keys(pane, {"Down"});
  tmux.Keys(pane, {"Enter"});
  EXPECT_TRUE(tmux.WaitFor(pane, [&](const std::string&) {
    return !listOpen() && tmux.Screen(pane).at(1).substr(1, 3) == other;
  })) << other << "\n" << tmux.ScreenText(pane);
  EXPECT_NE(tmux.ScreenText(pane).find(GetParam().live ? "198.18.4." : "198.18.1.7"), std::string::npos);
  // Confirming a choice ended nothing: Pelmora ends by File, Close.
  CloseByMenu(pane);
  EXPECT_EQ(ExitCode(run), 1);
}

TEST_P(TerminalRun, NotOnATerminalItSaysSoInOneLineAndFails) {
  auto pelmora = Pelmora();
  term_test::RunResult result = term_test::Run(pelmora);  // standard input /dev/null, output a pipe
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.output, "pelmora: standard input and output must be a terminal\n");
}

// F1: Pelmora's help in the device screen, wherever the terminal puts it;
// each way of closing it gives the screen back as it was.
TEST_P(TerminalRun, HelpShowsTheHelpFileAndClosingItGivesTheScreenBack) {
  std::string pane = Launch().pane;
  ExpectPanel(pane);
  Tmux& tmux = *tmux_;
  const std::string before = tmux.ScreenText(pane);
  auto helpShown = [&](int row, int column) {
    EXPECT_TRUE(tmux.WaitForText(pane, "The fields")) << tmux.ScreenText(pane);
    auto screen = tmux.Screen(pane);
    EXPECT_EQ(Find(screen, "Pelmora Help"), std::make_pair(row, column + 1)) << tmux.ScreenText(pane);
    EXPECT_EQ(Find(screen, "============"), std::make_pair(row + 2, column + 1)) << tmux.ScreenText(pane);
    EXPECT_NE(Find(screen, "Esc, q, Enter: back").first, -1) << tmux.ScreenText(pane);
  };
  const std::vector<std::vector<std::string>> closers = {{"Escape"}, {"q"}, {"Enter"}, {}};
  for (const auto& keys : closers) {
    SCOPED_TRACE(keys.empty() ? "tap on ok" : keys.front());
    tmux.Keys(pane, {"F1"});
    helpShown(0, 0);
    if (keys.empty())
      Tap(pane, "ok");
    else
      tmux.Keys(pane, keys);
    EXPECT_TRUE(tmux.WaitFor(pane, [&](const std::string& s) { return s == before; })) << tmux.ScreenText(pane);
  }
  // On a larger terminal the help stands where the device screen does.
  tmux.Resize(pane, 100, 30);
  tmux.Keys(pane, {"F1"});
  helpShown(3, 10);
  tmux.Keys(pane, {"End"});
  EXPECT_TRUE(tmux.WaitForText(pane, "brings the running one forward.")) << tmux.ScreenText(pane);
  tmux.Resize(pane, 80, 24);
  tmux.Keys(pane, {"Escape"});
  EXPECT_TRUE(tmux.WaitFor(pane, [&](const std::string& s) { return s == before; })) << tmux.ScreenText(pane);
}

INSTANTIATE_TEST_SUITE_P(Pelmora, TerminalRun, ::testing::ValuesIn(kBinaries), test::CaseName());

// Only the simulated device can name an adapter anything at all, and crash
// or fail on demand.
class SimulatedDevice : public TerminalRun {};

TEST_P(SimulatedDevice, ADescriptionWithControlBytesLeavesTheTerminalAsItWas) {
  std::string pane = Start(PelmoraInShell());
  ExpectPanel(pane);
  Tmux& tmux = *tmux_;
  std::string title = tmux.Format(pane, "#{pane_title}");
  tmux.Keys(pane, {"Down"});  // the second adapter
  ASSERT_TRUE(tmux.WaitForText(pane, "198.18.1.7")) << tmux.ScreenText(pane);
  EXPECT_TRUE(tmux.WaitForText(pane, "Evil\u00b7]0;owned\u00b7\u00b7[?25l\u00b731m\u00b7[41mNIC"))
      << tmux.ScreenText(pane);
  EXPECT_EQ(tmux.Format(pane, "#{pane_title}"), title);
  CloseByMenu(pane);
  ASSERT_TRUE(tmux.WaitForText(pane, "ready>")) << tmux.ScreenText(pane);
  EXPECT_EQ(tmux.Format(pane, "#{pane_title}#{alternate_on}#{cursor_flag}"), title + "01");
  EXPECT_EQ(Contents(runtime_ + "/before"), Contents(runtime_ + "/after"));
}

TEST_P(SimulatedDevice, ALocaleWithoutUtf8ShowsWhatItCannotAsQuestionMarks) {
  environment_ = {"LC_ALL=C"};
  std::string pane = Launch().pane;
  ExpectPanel(pane);
  Tmux& tmux = *tmux_;
  tmux.Keys(pane, {"Down"});
  ASSERT_TRUE(tmux.WaitForText(pane, "198.18.1.7")) << tmux.ScreenText(pane);
  EXPECT_TRUE(tmux.WaitForText(pane, "Evil?]0;owned??[?25l?31m?[41mNIC")) << tmux.ScreenText(pane);
  for (const std::string& line : tmux.Screen(pane))
    for (unsigned char c : line) EXPECT_LT(c, 0x80) << "only ASCII reaches a C-locale terminal: " << line;
}

// A crash (here on "Renew") puts the terminal back before the process dies.
TEST_P(SimulatedDevice, ACrashRestoresTheTerminal) {
  arguments_ = {"--crash-on-renew"};
  std::string pane = Start(PelmoraInShell());
  ExpectPanel(pane);
  Tmux& tmux = *tmux_;
  tmux.Keys(pane, {"Tab", "Tab", "Enter"});  // "R", then "Renew"
  ASSERT_TRUE(tmux.WaitForText(pane, "ended with 139")) << tmux.ScreenText(pane);  // SIGSEGV
  ASSERT_TRUE(tmux.WaitForText(pane, "ready>")) << tmux.ScreenText(pane);
  EXPECT_EQ(tmux.Format(pane, "#{alternate_on}#{cursor_flag}"), "01") << "main screen, cursor shown";
  EXPECT_EQ(tmux.Format(pane, "#{mouse_any_flag}#{mouse_standard_flag}#{mouse_sgr_flag}"), "000")
      << "the mouse back to the terminal";
  EXPECT_EQ(tmux.Format(pane, "#{keypad_cursor_flag}"), "0") << "cursor keys back to normal";
  EXPECT_EQ(Contents(runtime_ + "/before"), Contents(runtime_ + "/after")) << "terminal modes";
  auto styled = term_test::StyledCells(tmux.StyledScreen(pane));
  EXPECT_TRUE(Uncoloured(styled[static_cast<size_t>(Find(tmux.Screen(pane), "ready>").first)]))
      << "colours reset";
}

// Each ending signal, from each screen: a normal end (exit code 1) and the
// terminal as it was.
TEST_P(SimulatedDevice, EndingSignalsEndItFromEveryScreen) {
  struct Screen {
    const char* name;
    std::vector<std::string> keys;
    const char* shows;
  };
  const Screen screens[] = {
      {"panel", {}, "Stats..."},
      {"open list", {"F4"}, "Evil"},
      {"open menu", {"F10"}, "About Pelmora"},
      {"statistics", {"Tab", "Tab", "Tab", "Tab", "Enter"}, "Pelmora Statistics"},
      {"About", {"F10", "Enter"}, "Pelmora version 1.0.0"},
      {"message box", {"Tab", "Tab", "Enter"}, "GetInterfaceInfo sizing failed"},
  };
  arguments_ = {"--fail-interface-table"};
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const Screen& screen : screens) {
      SCOPED_TRACE(std::string(strsignal(signal)) + " on " + screen.name);
      tmux_.reset();  // a tmux server of its own for each case
      std::string pane = Start(PelmoraInShell());
      ExpectPanel(pane);
      Tmux& tmux = *tmux_;
      for (const std::string& key : screen.keys) tmux.Keys(pane, {key});
      ASSERT_TRUE(tmux.WaitForText(pane, screen.shows)) << tmux.ScreenText(pane);
      std::string shell = tmux.Format(pane, "#{pane_pid}");
      pid_t pelmora = std::atoi(Contents("/proc/" + shell + "/task/" + shell + "/children").c_str());
      ASSERT_GT(pelmora, 0);
      ASSERT_EQ(::kill(pelmora, signal), 0);
      ASSERT_TRUE(tmux.WaitForText(pane, "ended with 1")) << tmux.ScreenText(pane);
      ASSERT_TRUE(tmux.WaitForText(pane, "ready>")) << tmux.ScreenText(pane);
      EXPECT_EQ(tmux.Format(pane, "#{alternate_on}#{cursor_flag}#{mouse_any_flag}#{mouse_sgr_flag}"),
                "0100");
      EXPECT_EQ(Contents(runtime_ + "/before"), Contents(runtime_ + "/after"));
    }
  }
}

// Installed, the binary finds its help in share/pelmora beside its bin/.
TEST_P(SimulatedDevice, FindsTheHelpInTheShareFolderOfItsPrefix) {
  const fs::path prefix = fs::path(runtime_) / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "pelmora");
  fs::copy_file(GetParam().path, prefix / "bin" / "pelmora");
  fs::copy_file(fs::path(GetParam().path).parent_path() / "Pelmora.htc", prefix / "share" / "pelmora" / "Pelmora.htc");
  std::string pane = Start({"env", "XDG_RUNTIME_DIR=" + runtime_, (prefix / "bin" / "pelmora").string()});
  ExpectPanel(pane);
  tmux_->Keys(pane, {"F1"});
  EXPECT_TRUE(tmux_->WaitForText(pane, "The fields")) << tmux_->ScreenText(pane);
  // The File menu is the program's: it does not open above the help.
  tmux_->Keys(pane, {"F10", "End"});  // the help's last line once both are taken
  EXPECT_TRUE(tmux_->WaitForText(pane, "brings the running one forward.")) << tmux_->ScreenText(pane);
  EXPECT_EQ(Trimmed(tmux_->Screen(pane).at(23)), "") << "an empty menu bar, no menu\n" << tmux_->ScreenText(pane);
  tmux_->Keys(pane, {"Escape"});
  EXPECT_TRUE(tmux_->WaitForText(pane, "Stats...")) << tmux_->ScreenText(pane);
  CloseByMenu(pane);
  EXPECT_TRUE(tmux_->WaitFor(pane, [&](const std::string&) { return tmux_->Format(pane, "#{pane_dead}") == "1"; }));
}

INSTANTIATE_TEST_SUITE_P(Pelmora, SimulatedDevice, ::testing::Values(kBinaries[0]), test::CaseName());

}  // namespace

namespace {

// The terminal hangs up and no SIGHUP reaches Pelmora (here the terminal
// is not its controlling one, as after its session's leader went away):
// Pelmora must end by itself, not spin on a dead terminal.
TEST(TerminalHangUp, EndsPelmoraEvenWithoutASighup) {
  const test::TempFolder folder{"term-hangup"};
  const std::string runtime = folder.string();
  winsize size{24, 80, 0, 0};
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  pid_t pelmora = ::fork();
  if (pelmora == 0) {
    ::setsid();  // a session without a controlling terminal
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(slave, fd);
    ::close(master);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::execl(PELMORA_ON_SIM, PELMORA_ON_SIM, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pelmora, 0);
  ::close(slave);
  std::string output;
  while (output.find("Renew") == std::string::npos) {
    pollfd p{master, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1) << output;
    char buffer[4096];
    ssize_t n = ::read(master, buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    output.append(buffer, static_cast<size_t>(n));
  }

  ::close(master);
  // Bounded far beyond a loaded machine's delay: a Pelmora that spins on
  // the dead terminal never ends.
  bool ended = term_test::WaitForChild(pelmora, std::chrono::seconds(30)).has_value();
  EXPECT_TRUE(ended) << "Pelmora still runs on a terminal that hung up";
  if (!ended) {
    ::kill(pelmora, SIGKILL);
    ::waitpid(pelmora, nullptr, 0);
  }
  EXPECT_TRUE(fs::is_empty(runtime + "/pelmora")) << "it ended normally";
}

}  // namespace
