// The diagnostic trace turned on for one test, into a file of its own, and
// off again when the test ends.
#pragma once

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "device/core/trace.h"
#include "tests/temp_folder.h"

namespace net_test {

class TraceFile {
 public:
  TraceFile() {
    setenv("PELMORA_TRACE", (folder_ / "trace").c_str(), 1);
    dev::core::ReadTraceSettingAgain();
    // Opened now, by this thread's user.
    dev::core::Tracing();
  }
  ~TraceFile() {
    unsetenv("PELMORA_TRACE");
    dev::core::ReadTraceSettingAgain();
  }
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  std::string Text() const {
    std::ifstream in(folder_ / "trace");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Says(const std::string& part) const { return Text().find(part) != std::string::npos; }

 private:
  test::TempFolder folder_{"trace"};
};

}  // namespace net_test
