// Waiting for what a test started, daemons and orphans included, before its
// tear-down removes the files those processes still use.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace term_test {

// Makes this process the reaper of its orphaned descendants: a daemon it
// starts (the tmux server), and a program whose parent ended first (what
// ran in a pane), become its children, so that it can wait for them.
void AdoptOrphans();

// Waits until this process has no child left, reaping each. Those still
// running at the deadline are killed and named in the result ("pid name");
// it is empty when every child ended by itself.
std::vector<std::string> WaitForAllChildren(std::chrono::milliseconds timeout);

// A child's wait status once it has ended, or nothing when it still runs
// at the deadline.
std::optional<int> WaitForChild(pid_t pid, std::chrono::milliseconds timeout);

}  // namespace term_test
