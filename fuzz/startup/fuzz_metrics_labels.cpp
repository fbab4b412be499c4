// --metrics of two adapters whose names and descriptions are any bytes: the
// exposition is UTF-8 with no control character but its line ends, a name
// that is UTF-8 without control characters is its own label, and two
// different names never share one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "device/core/utf16.h"
#include "startup/adapter_metrics.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Whether the text is UTF-8 whose only control characters are the ones allowed.
bool CleanUtf8(std::string_view text, std::u32string_view allowed) {
  for (size_t at = 0; at < text.size();) {
    const dev::core::Utf8Character c = dev::core::Utf8At(text, at);
    if (!c.bytes || (IsControl(c.value) && allowed.find(c.value) == std::u32string_view::npos)) return false;
    at += c.bytes;
  }
  return true;
}

// The name label of each pelmora_dhcp_enabled series, as written. Only a
// line's start counts: a name may itself read like a series.
std::vector<std::string> NameLabels(const std::string& text) {
  const std::string_view start = "pelmora_dhcp_enabled{name=\"";
  std::vector<std::string> labels;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = std::string_view(text).substr(at, end - at);
    if (line.substr(0, start.size()) == start) {
      const std::string_view label = line.substr(start.size());
      labels.emplace_back(label.substr(0, label.rfind("\"} ")));
    }
    at = end + 1;
  }
  return labels;
}

// A label value written with the format's escapes, as it reads.
std::string Unescaped(std::string_view written) {
  std::string value;
  for (size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '\\' && i + 1 < written.size()) {
      ++i;
      value += written[i] == 'n' ? '\n' : written[i];
    } else {
      value += written[i];
    }
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // name 1, name 2, description: apart at the first two NULs, which no
  // name holds.
  const size_t first = std::min(input.find('\0'), input.size());
  const size_t second = std::min(input.find('\0', first + 1), input.size());
  const std::string_view names[] = {input.substr(0, first), input.substr(std::min(first + 1, input.size()),
                                                                         second - std::min(first + 1, second))};
  std::vector<dev::net::Adapter> adapters(2);
  for (int i = 0; i < 2; ++i) {
    adapters[i].link.name = names[i];
    adapters[i].description = input.substr(std::min(second + 1, input.size()));
  }
  const std::string text = startup::AdapterMetrics(adapters);
  Require(CleanUtf8(text, U"\n"));
  const std::vector<std::string> labels = NameLabels(text);
  Require(labels.size() == 2);
  for (int i = 0; i < 2; ++i)
    if (CleanUtf8(names[i], U"")) Require(Unescaped(labels[i]) == names[i]);
  if (names[0] != names[1]) Require(labels[0] != labels[1]);
  return 0;
}
