// Test hook of the instance registry: a claimer held between its steps.
#pragma once

#include <functional>

namespace dev::core::instances {

// Called by each claim after it has opened the lock file and before it
// tries the lock: the moment at which an ending holder can remove the file
// under it. An empty function: no pause.
void SetBeforeLock(std::function<void()> hook);

}  // namespace dev::core::instances
