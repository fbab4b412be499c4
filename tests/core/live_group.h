// Whether a process group still has a live member, read from /proc: a
// member that has ended but waits to be reaped (by init, in its own time,
// or never where init does not reap) no longer counts.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace test_support {

inline bool GroupHasLiveMember(pid_t group) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool live = false;
  while (const dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    std::strtol(e->d_name, &end, 10);
    if (*end != '\0') continue;
    std::FILE* stat = std::fopen(("/proc/" + std::string(e->d_name) + "/stat").c_str(), "r");
    if (!stat) continue;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    // The fields after the name's closing parenthesis: state ppid pgrp.
    const char* after = read ? std::strrchr(line, ')') : nullptr;
    char state = 0;
    long ppid = 0, pgrp = 0;
    if (after && std::sscanf(after + 1, " %c %ld %ld", &state, &ppid, &pgrp) == 3 && pgrp == group &&
        state != 'Z' && state != 'X')
      live = true;
  }
  ::closedir(proc);
  return live;
}

// Waits boundedly for the group to have no live member.
inline bool GroupEnds(pid_t group, std::chrono::milliseconds bound = std::chrono::seconds(2)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (GroupHasLiveMember(group)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace test_support
