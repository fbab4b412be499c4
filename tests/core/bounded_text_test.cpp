// Bounded copy, append and length at their limits, both widths.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core.h"

namespace {

// Calls the bounded string functions on small buffers and checks the result code, the text left
// behind and, for copies and appends, the units past the count. Counts are in characters and
// include the terminator, so a count of 6 holds five characters. The table-driven tests loop over
// rows, while the others carry one buffer from call to call, so their steps depend on their order.
// A text that does not fit must still leave a terminated prefix.
struct CopyRow {
  const char* what;
  size_t cch;
  std::u16string initial;
  std::u16string source;
  bool append;
  HRESULT result;
  std::u16string text;
};

TEST(StringCchCopyCatW, WriteWhatFitsAndNeverPastTheCount) {
  const CopyRow rows[] = {
      {"copy fits", 6, u"", u"hello", false, S_OK, u"hello"},
      {"copy one short", 5, u"", u"hello", false, STRSAFE_E_INSUFFICIENT_BUFFER, u"hell"},
      {"copy into one unit", 1, u"", u"hello", false, STRSAFE_E_INSUFFICIENT_BUFFER, u""},
      {"copy empty", 1, u"", u"", false, S_OK, u""},
      {"copy replaces", 8, u"old", u"new", false, S_OK, u"new"},
      {"append fits", 8, u"abc", u"defg", true, S_OK, u"abcdefg"},
      {"append one short", 7, u"abc", u"defg", true, STRSAFE_E_INSUFFICIENT_BUFFER, u"abcdef"},
      {"append to a full buffer", 4, u"abc", u"d", true, STRSAFE_E_INSUFFICIENT_BUFFER, u"abc"},
      {"append empty", 4, u"abc", u"", true, S_OK, u"abc"},
  };
  for (const CopyRow& row : rows) {
    // Three '#' units follow the count, so a write past cch shows up while still inside the
    // vector.
    std::vector<WCHAR> buffer(row.cch + 3, u'#');
    std::copy(row.initial.begin(), row.initial.end(), buffer.begin());
    // An append finds its starting point by this terminator. In the full-buffer row it sits at
    // index 3, the last of 4, which leaves no room for 'd'.
    buffer[row.initial.size()] = 0;
    HRESULT result = row.append ? StringCchCatW(buffer.data(), row.cch, row.source.c_str())
                                : StringCchCopyW(buffer.data(), row.cch, row.source.c_str());
    EXPECT_EQ(result, row.result) << row.what;
    EXPECT_EQ(std::u16string(buffer.data()), row.text) << row.what;
    for (size_t i = row.cch; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], u'#') << row.what << " wrote at " << i;
  }
}

TEST(StringCchCopyCatA, SameRulesForEightBitText) {
  char buffer[6] = "#####";
  EXPECT_EQ(StringCchCopyA(buffer, 4, "\xe9th0"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(buffer), "\xe9th");
  EXPECT_EQ(buffer[4], '#');
  // Starts from the three bytes the cut copy left. A count of 6 has room for two more and the
  // terminator, so 'Z' is dropped.
  EXPECT_EQ(StringCchCatA(buffer, 6, "XYZ"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(buffer), "\xe9thXY");
  EXPECT_EQ(StringCchCopyA(buffer, 6, "ab"), S_OK);
  EXPECT_EQ(StringCchCatA(buffer, 6, "cde"), S_OK);
  EXPECT_EQ(std::string(buffer), "abcde");
}

TEST(StringCchCopyCat, RejectBadArguments) {
  WCHAR wide[4] = {u'a', u'b', u'c', u'd'};  // no terminator within 4
  EXPECT_EQ(StringCchCatW(wide, 4, u"x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(wide[3], u'd');
  EXPECT_EQ(StringCchCopyW(wide, 0, u"x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(wide[0], u'a');
  EXPECT_EQ(StringCchCopyW(wide, size_t{STRSAFE_MAX_CCH} + 1, u"x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchCopyW(nullptr, 4, u"x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchCopyW(wide, 4, nullptr), STRSAFE_E_INVALID_PARAMETER);
  // The zero count left 'a' here. A null source with a usable count is refused too, but leaves an
  // empty string.
  EXPECT_EQ(wide[0], 0);
  char narrow[2] = {'a', 'b'};
  EXPECT_EQ(StringCchCatA(narrow, 2, "x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchCopyA(narrow, 0, "x"), STRSAFE_E_INVALID_PARAMETER);
}

TEST(StringCchLength, CountsOnlyWithinTheLimit) {
  struct Row {
    const char* what;
    const WCHAR* text;
    size_t cchMax;
    HRESULT result;
    size_t length;
  };
  const Row rows[] = {
      {"well within", u"abc", 10, S_OK, 3},
      {"terminator is the last unit", u"abc", 4, S_OK, 3},
      {"terminator beyond the limit", u"abc", 3, STRSAFE_E_INVALID_PARAMETER, 0},
      {"empty", u"", 1, S_OK, 0},
      {"zero limit", u"abc", 0, STRSAFE_E_INVALID_PARAMETER, 0},
      {"null text", nullptr, 10, STRSAFE_E_INVALID_PARAMETER, 0},
  };
  for (const Row& row : rows) {
    // No row expects 99, so a refused call has to store 0 itself to pass.
    size_t length = 99;
    EXPECT_EQ(StringCchLengthW(row.text, row.cchMax, &length), row.result) << row.what;
    EXPECT_EQ(length, row.length) << row.what;
  }
  size_t length = 99;
  EXPECT_EQ(StringCchLengthA("\xe9\xe9", 3, &length), S_OK);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(StringCchLengthA("abc", 3, &length), STRSAFE_E_INVALID_PARAMETER);
  // The length pointer is optional: a null one still gets the text checked against the limit.
  EXPECT_EQ(StringCchLengthA("abc", 4, nullptr), S_OK);
}

TEST(LstrcmpW, OrdersByCodeUnit) {
  struct Row {
    const WCHAR* a;
    const WCHAR* b;
    int sign;
  };
  const Row rows[] = {
      {u"eth0", u"eth0", 0}, {u"eth0", u"eth1", -1}, {u"eth10", u"eth1", 1}, {u"", u"a", -1},
      {u"\u00e9", u"z", 1},  {nullptr, u"", 0},      {nullptr, u"a", -1},
  };
  for (const Row& row : rows) {
    int got = lstrcmpW(row.a, row.b);
    // Reduces the result to -1, 0 or 1, so its size does not matter. Null equals empty text.
    EXPECT_EQ((got > 0) - (got < 0), row.sign);
  }
}

}  // namespace
