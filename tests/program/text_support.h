// Small helpers of the program's tests: 16-bit texts as readable 8-bit
// strings, and the heap's live-block count around an operation.
#pragma once

#include <string>
#include <vector>

#include "device/core/heap_hooks.h"
#include "platform/core.h"

namespace test {

// One char per unit; units above 255 become '?'.
inline std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t unit : text) out += unit < 256 ? static_cast<char>(unit) : '?';
  return out;
}

inline std::string Narrow(const WCHAR* text) {
  return Narrow(std::u16string_view(text));
}

inline std::u16string Widen(std::string_view text) {
  std::u16string out;
  for (char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

// A report buffer as the statistics command allocates it, starting empty,
// with guard units behind it that nothing may touch.
struct ReportBuffer {
  static constexpr size_t kUnits = 30000;
  static constexpr size_t kGuard = 64;
  std::vector<WCHAR> units = std::vector<WCHAR>(kUnits + kGuard, 0x7777);
  ReportBuffer() { units[0] = 0; }
  WCHAR* data() { return units.data(); }
  std::string Text() const { return Narrow(std::u16string_view(units.data())); }
  bool GuardIntact() const {
    for (size_t i = kUnits; i < units.size(); ++i)
      if (units[i] != 0x7777) return false;
    return true;
  }
};

}  // namespace test
