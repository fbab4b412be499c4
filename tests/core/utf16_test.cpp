// 16-bit text to UTF-8 and back.
#include <string>

#include <gtest/gtest.h>

#include "device/core/utf16.h"

namespace {

TEST(ToUtf8, EncodesEveryRange) {
  struct Row {
    std::u16string text;
    std::string utf8;
  };
  // The valid rows take one to four bytes a character: U+00E9 becomes C3 A9, U+20AC becomes E2 82
  // AC, and the pair for U+1F600 becomes one sequence of four. A half without its partner becomes
  // U+FFFD (EF BF BD), and the text after it is kept.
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

TEST(CharacterAt, JoinsPairsAndKeepsEveryOtherUnitAsItself) {
  struct Row {
    std::u16string text;
    size_t at;
    char32_t value;
    size_t units;
  };
  // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, added to 0xD800 give the high half,
  // and its lower ten, 0x200, added to 0xDC00 give the low one.
  const char16_t high = 0xD83D, low = 0xDE00;  // U+1F600
  const Row rows[] = {
      {u"a", 0, U'a', 1},
      {u"\uFFFF", 0, 0xFFFF, 1},
      {std::u16string{high, low}, 0, 0x1F600, 2},
      {u"\U0010FFFF", 0, 0x10FFFF, 2},
      {std::u16string{high, low}, 1, low, 1},    // from the pair's second half
      {std::u16string{high}, 0, high, 1},        // a high half at the end
      {std::u16string{high, u'x'}, 0, high, 1},  // a high half before no low one
      {std::u16string{low, high}, 0, low, 1},    // halves in the wrong order
      {std::u16string{high, high, low}, 1, 0x1F600, 2},
  };
  for (const Row& row : rows) {
    dev::core::Utf16Character c = dev::core::CharacterAt(row.text, row.at);
    EXPECT_EQ(c.value, row.value) << "at " << row.at;
    // The count is how far a reader must step: 2 for a whole pair, 1 for anything else, an
    // unpaired half included.
    EXPECT_EQ(c.units, row.units) << "at " << row.at;
  }
}

TEST(AppendUtf16, WritesPairsPastTheBasicPlaneAndReadsBackTheSame) {
  for (char32_t c : {U'a', char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x1F600}, char32_t{0x10FFFF}}) {
    std::u16string text = u"x";
    dev::core::AppendUtf16(text, c);
    // The text already holds "x", so a character past 0xFFFF makes three units and any other two.
    ASSERT_EQ(text.size(), c >= 0x10000 ? 3u : 2u) << std::hex << static_cast<unsigned>(c);
    dev::core::Utf16Character back = dev::core::CharacterAt(text, 1);
    EXPECT_EQ(back.value, c);
    EXPECT_EQ(back.units, text.size() - 1);
  }
  // 0x110000 is one past the last code point and no pair can express it, so the replacement
  // character is written.
  std::u16string past;
  dev::core::AppendUtf16(past, 0x110000);
  EXPECT_EQ(past, u"\uFFFD");
}

TEST(ViewOf, NullIsEmpty) {
  EXPECT_TRUE(dev::core::ViewOf(nullptr).empty());
  EXPECT_EQ(dev::core::ViewOf(u"abc"), u"abc");
}

}  // namespace

namespace {

TEST(FromUtf8, DecodesWellFormedTextAndMarksEveryBadByte) {
  const std::u16string bad(1, u'\uFFFD');
  struct Row {
    std::string utf8;
    std::u16string text;
  };
  // Each bad byte gets its own mark and decoding resumes at the next byte: E0 80 AF gives three
  // marks, while C3 before "x" gives one and keeps the "x". The literal with 80 in it is split
  // before "b" because b is a hex digit and would join the escape.
  const Row rows[] = {
      {"", u""},
      {"Pelmora.htc", u"Pelmora.htc"},
      {"caf\xc3\xa9", u"caf\u00e9"},
      {"\xe2\x82\xac", u"\u20ac"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},
      {"\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
      {"a\x80" "b", u"a" + bad + u"b"},                    // a continuation byte alone
      {"\xc3", bad},                                        // cut at the end
      {"\xc3x", bad + u"x"},                                // cut before a plain byte
      {"\xc0\xaf", bad + bad},                              // overlong slash
      {"\xe0\x80\xaf", bad + bad + bad},                    // overlong, three bytes
      {"\xed\xa0\x80", bad + bad + bad},                    // a surrogate
      {"\xf4\x90\x80\x80", bad + bad + bad + bad},          // past U+10FFFF
      {"\xff", bad},
  };
  for (const Row& row : rows) EXPECT_EQ(dev::core::FromUtf8(row.utf8), row.text) << row.utf8;
  // Every character back and forth.
  for (char32_t c : {char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800}, char32_t{0xFFFD},
                     char32_t{0x10000}, char32_t{0x10FFFF}}) {
    // The characters lie on both sides of each change in length: 7F and 80, 7FF and 800, then
    // 10000 as the first of four bytes. U+FFFD is here because, properly encoded, it must decode
    // as one character and not as three bad bytes.
    std::string utf8;
    dev::core::AppendUtf8(utf8, c);
    std::u16string expected;
    dev::core::AppendUtf16(expected, c);
    EXPECT_EQ(dev::core::FromUtf8(utf8), expected) << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
