// The releases file's text as a user's own file may hold it: whatever
// reads as releases is written back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "device/net/clients/released_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto releases = dev::net::ReadReleasedText(text, "scope");
  if (releases && dev::net::ReadReleasedText(dev::net::ReleasedText("scope", *releases), "scope") != releases)
    std::abort();
  return 0;
}
