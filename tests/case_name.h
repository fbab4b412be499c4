// The name of a parameterised case in test listings and in CTest: what the
// parameter's PrintTo prints, its runs of anything but letters and digits
// made one underscore, so that names are short, spell no bytes of memory
// and are the same in every build. GoogleTest refuses an empty or repeated
// name, so a case that prints nothing of its own fails at once.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace test {

struct CaseName {
  template <class Param>
  std::string operator()(const testing::TestParamInfo<Param>& info) const {
    std::string name;
    bool gap = false;
    for (const char c : testing::PrintToString(info.param)) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        if (gap && !name.empty()) name += '_';
        name += c;
        gap = false;
      } else {
        gap = true;
      }
    }
    return name;
  }
};

}  // namespace test
