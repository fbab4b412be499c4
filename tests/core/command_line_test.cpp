// Splitting a command line into arguments.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/core/command_line.h"

namespace {

// Feeds whole lines to the splitter and compares argument lists: blanks separate, quotes group and
// are dropped, and shell characters stay plain text.
TEST(SplitCommandLine, BlanksSeparateQuotesGroup) {
  using Args = std::vector<std::string>;
  struct Row {
    const char* line;
    Args arguments;
  };
  const Row rows[] = {
      {"", {}},
      {"   \t ", {}},
      {"Pelmora.htc", {"Pelmora.htc"}},
      {"a b\tc", {"a", "b", "c"}},
      {"  lead   trail  ", {"lead", "trail"}},
      {"\"two words\" next", {"two words", "next"}},
      {"a \"\" b", {"a", "", "b"}},
      {"pre\"fix s\"uf", {"prefix suf"}},
      {"\"open to the end", {"open to the end"}},
      {"; rm -rf $HOME", {";", "rm", "-rf", "$HOME"}},
  };
  for (const Row& row : rows) EXPECT_EQ(dev::core::process::SplitCommandLine(row.line), row.arguments) << row.line;
}

}  // namespace
