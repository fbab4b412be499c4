// CreateProcess with real small programs: arguments as given, no shell,
// detached with its streams on /dev/null, silent failure.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "device/core/built_in_programs.h"
#include "device/core/process_hooks.h"
#include "platform/core.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The started program runs on its own: wait (boundedly) for its trace.
bool Appears(const fs::path& path) {
  for (int i = 0; i < 500; ++i) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

BOOL Start(const std::u16string& application, std::u16string commandLine) {
  PROCESS_INFORMATION info;
  std::memset(&info, 0x5A, sizeof info);
  BOOL started = CreateProcess(application.empty() ? nullptr : application.c_str(), commandLine.data(), nullptr,
                               nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info);
  EXPECT_EQ(info.hProcess, nullptr);
  return started;
}

class ProcessTest : public ::testing::Test {
 protected:
  const test::TempFolder dir{"process"};
};

TEST_F(ProcessTest, StartsTheProgramWithItsArguments) {
  fs::path spaced = dir / "a b";
  fs::path plain = dir / "c";
  ASSERT_TRUE(Start(u"touch", Wide("\"" + spaced.string() + "\" " + plain.string())));
  EXPECT_TRUE(Appears(spaced));
  EXPECT_TRUE(Appears(plain));
}

TEST_F(ProcessTest, TakesTheProgramFromTheCommandLineWithoutAName) {
  fs::path file = dir / "from-line";
  ASSERT_TRUE(Start(u"", Wide("touch " + file.string())));
  EXPECT_TRUE(Appears(file));
}

TEST_F(ProcessTest, NeverHandsTheLineToAShell) {
  std::string d = dir.string();
  // Through a shell this would be two commands and an expansion.
  ASSERT_TRUE(Start(u"touch", Wide(d + "/x;touch " + d + "/$HOME")));
  EXPECT_TRUE(Appears(dir / "x;touch"));
  EXPECT_TRUE(Appears(dir / "$HOME"));
  EXPECT_FALSE(fs::exists(dir / "x"));
}

TEST_F(ProcessTest, DetachesWithStreamsOnDevNullAndLeavesNoChild) {
  // cp -P copies the program's own descriptor links and its stat line.
  ASSERT_TRUE(Start(u"cp", Wide("-P /proc/self/fd/0 /proc/self/fd/1 /proc/self/fd/2 " + dir.string())));
  for (const char* fd : {"0", "1", "2"}) {
    ASSERT_TRUE(Appears(dir / fd)) << fd;
    EXPECT_EQ(fs::read_symlink(dir / fd), "/dev/null") << fd;
  }
  // The middle child was reaped before CreateProcess returned; the program is not our child.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(ProcessTest, RunsInASessionOfItsOwn) {
  ASSERT_TRUE(Start(u"cp", Wide("/proc/self/stat " + (dir / "stat").string())));
  ASSERT_TRUE(Appears(dir / "stat"));
  std::string line;
  for (int i = 0; i < 500 && line.empty(); ++i) {
    std::ifstream in(dir / "stat");
    std::getline(in, line);
    if (line.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Fields after the command's closing parenthesis: state ppid pgrp session.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string state;
  long ppid = 0, pgrp = 0, session = 0;
  fields >> state >> ppid >> pgrp >> session;
  long pid = std::stol(line);
  EXPECT_NE(session, static_cast<long>(getsid(0)));
  EXPECT_EQ(pgrp, session);
  EXPECT_NE(pid, session);  // the middle child led the session; the program cannot take a terminal
}

TEST_F(ProcessTest, FailsQuietlyWhenTheProgramCannotStart) {
  fs::path notExecutable = dir / "plain-file";
  fs::path noInterpreter = dir / "script";
  fs::path marker = dir / "ran";
  std::ofstream(notExecutable) << "data\n";
  std::ofstream(noInterpreter) << "touch " << marker.string() << "\n";
  fs::permissions(noInterpreter, fs::perms::owner_all);
  struct Row {
    const char* what;
    std::u16string application;
  };
  const Row rows[] = {
      {"missing on PATH", u"pelmora-no-such-program"},
      {"missing path", Wide((dir / "missing").string())},
      {"not executable", Wide(notExecutable.string())},
      {"a directory", Wide(dir.string())},
      {"no interpreter line: no shell fallback", Wide(noInterpreter.string())},
  };
  for (const Row& row : rows) EXPECT_FALSE(Start(row.application, u"x")) << row.what;
  EXPECT_FALSE(Start(u"", u"   ")) << "empty command line";
  EXPECT_FALSE(fs::exists(marker));
}

TEST(ProcessObserver, RecordsInsteadOfStarting) {
  std::u16string app, line;
  int calls = 0;
  dev::core::process::SetStartObserver([&](std::u16string a, std::u16string l) {
    app = std::move(a);
    line = std::move(l);
    ++calls;
  });
  EXPECT_TRUE(Start(u"pelmora-no-such-program", u"Pelmora.htc"));
  dev::core::process::SetStartObserver(nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(app, u"pelmora-no-such-program");
  EXPECT_EQ(line, u"Pelmora.htc");
  EXPECT_FALSE(Start(u"pelmora-no-such-program", u"Pelmora.htc"));
}

// A program the device provides answers in this process, by its name in
// any letter case, before any program of the machine is looked for; with
// the observer set it answers all the same, and the observer hears of it.
TEST(BuiltInPrograms, AnswerBeforeTheMachinesProgramsAndUnderTheObserver) {
  std::vector<std::u16string> heard;
  dev::core::process::ProvideProgram(u"PelmoraTest.exe", [&](std::u16string_view line) { heard.emplace_back(line); });
  EXPECT_TRUE(Start(u"PelmoraTest.exe", u"Pelmora.htc"));
  EXPECT_TRUE(Start(u"pelmoratest.EXE", u""));
  int observed = 0;
  dev::core::process::SetStartObserver([&](std::u16string, std::u16string) { ++observed; });
  EXPECT_TRUE(Start(u"PelmoraTest.exe", u"again"));
  EXPECT_TRUE(Start(u"PelmoraTest", u"not the same name"));
  dev::core::process::SetStartObserver(nullptr);
  EXPECT_EQ(observed, 2);
  EXPECT_EQ(heard, (std::vector<std::u16string>{u"Pelmora.htc", u"", u"again"}));
  // The name alone, without the device's program: nothing of that name starts.
  dev::core::process::ProvideProgram(u"PELMORATEST.EXE", nullptr);
  EXPECT_FALSE(Start(u"PelmoraTest.exe", u"gone"));
  EXPECT_EQ(heard.size(), 3u);
}

}  // namespace
