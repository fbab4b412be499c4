// 16-bit text to UTF-8.
#include <string>

#include <gtest/gtest.h>

#include "device/core/utf16.h"

namespace {

TEST(ToUtf8, EncodesEveryRange) {
  struct Row {
    std::u16string text;
    std::string utf8;
  };
  const Row rows[] = {
      {u"", ""},
      {u"Pelmora.htc", "Pelmora.htc"},
      {u"caf\u00e9", "caf\xc3\xa9"},
      {u"\u20ac", "\xe2\x82\xac"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},
      {std::u16string(1, char16_t(0xD800)) + u"x", "\xef\xbf\xbdx"},
      {std::u16string(1, char16_t(0xDC00)), "\xef\xbf\xbd"},
  };
  for (const Row& row : rows) EXPECT_EQ(dev::core::ToUtf8(row.text), row.utf8);
}

TEST(ViewOf, NullIsEmpty) {
  EXPECT_TRUE(dev::core::ViewOf(nullptr).empty());
  EXPECT_EQ(dev::core::ViewOf(u"abc"), u"abc");
}

}  // namespace
