// Test hook of CreateProcess: record starts instead of launching.
#pragma once

#include <functional>
#include <string>

namespace dev::core::process {

using StartObserver = std::function<void(std::u16string application, std::u16string commandLine)>;

// While set, CreateProcess hands its two texts to the observer, starts no
// program of the machine (the device's own still answer) and returns TRUE.
// An empty function goes back to real starts.
void SetStartObserver(StartObserver observer);

}  // namespace dev::core::process
