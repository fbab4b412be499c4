// WidenText: one unit per byte, two zero units behind, never past the
// destination.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapters/adapters.h"

namespace {

TEST(WidenText, OneUnitPerByteAndTwoZeroUnits) {
  struct Case {
    std::string source;
    size_t cchDest;
    std::u16string expected;
  };
  const Case cases[] = {
      {"", 8, u""},
      {"eth0", 8, u"eth0"},
      {"\x80\xE9\xFF", 8, u"\u0080\u00E9\u00FF"},
      {"abcdef", 8, u"abcdef"},    // exactly fills: 6 characters and two zeros
      {"abcdefgh", 8, u"abcdef"},  // cut at cchDest - 2
      {std::string(300, 'n'), 256, std::u16string(254, u'n')},
  };
  for (const Case& c : cases) {
    std::vector<WCHAR> dest(c.cchDest + 4, 0x5555);
    WidenText(c.source.c_str(), dest.data(), c.cchDest);
    EXPECT_EQ(std::u16string(dest.data()), c.expected) << c.source;
    EXPECT_EQ(dest[c.expected.size() + 1], 0) << "second zero unit";
    for (size_t i = c.cchDest; i < dest.size(); ++i) EXPECT_EQ(dest[i], 0x5555) << "past the end";
  }
}

}  // namespace
