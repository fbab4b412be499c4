// The formatter through both entry points: each conversion, flag, width and
// precision, and truncation at the exact buffer size.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core.h"

namespace {

// Formats values through the wide and the eight-bit entry point and compares the text with what
// each conversion should give. The W and A helpers serve the tables, where the output always has
// to fit in kRoom characters. The later tests call the entry points directly with small counts, to
// see where output is cut, what result is returned and whether units past the count stay
// untouched. In each of them the count includes the terminator.
constexpr size_t kRoom = 128;

// Taking the arguments by value turns text literals into pointers. The returned array becomes a
// string that ends at its first terminator.
template <typename... Args>
std::u16string W(const char16_t* format, Args... args) {
  WCHAR buffer[kRoom];
  // Runs while a table is being built, so a failure here carries no row name; the comparison in
  // the loop names the row.
  EXPECT_EQ(StringCchPrintfW(buffer, kRoom, format, args...), S_OK) << "format cut";
  return buffer;
}

template <typename... Args>
std::string A(const char* format, Args... args) {
  char buffer[kRoom];
  EXPECT_EQ(StringCchPrintfA(buffer, kRoom, format, args...), S_OK) << "format cut";
  return buffer;
}

struct WideRow {
  const char* what;
  std::u16string got;
  std::u16string expected;
};

TEST(StringCchPrintfW, FormatsEveryConversion) {
  // A bare nullptr would be deduced as std::nullptr_t, so a typed variable makes the argument a
  // text pointer.
  const WCHAR* nullText = nullptr;
  // Some rows combine rules. With %08.3d, 7 becomes 007 by precision and is then padded with five
  // spaces, since a precision switches off the 0 flag. A width of -5 given through * means
  // left-aligned in 5. With %hu, 65541 keeps only its low 16 bits, which gives 5. An unknown
  // conversion is copied as written and takes no argument, so in [%5q|%d] the 3 goes to %d.
  const WideRow rows[] = {
      {"plain text", W(u"plain"), u"plain"},
      {"%s", W(u"[%s]", u"abc"), u"[abc]"},
      {"%s above 127", W(u"%s", u"caf\u00e9 \u20ac"), u"caf\u00e9 \u20ac"},
      {"%10s", W(u"[%10s]", u"abc"), u"[       abc]"},
      {"%-20s", W(u"[%-20s]", u"abc"), u"[abc                 ]"},
      {"%.2s", W(u"[%.2s]", u"abc"), u"[ab]"},
      {"%5.1s", W(u"[%5.1s]", u"abc"), u"[    a]"},
      {"null %s", W(u"[%s]", nullText), u"[(null)]"},
      {"%d", W(u"%d", -42), u"-42"},
      {"%d zero", W(u"%d", 0), u"0"},
      {"%d lowest", W(u"%d", INT_MIN), u"-2147483648"},
      {"%d highest", W(u"%d", INT_MAX), u"2147483647"},
      {"%i", W(u"%i", 17), u"17"},
      {"%+d", W(u"%+d|%+d", 5, -5), u"+5|-5"},
      {"% d", W(u"% d|% d", 5, -5), u" 5|-5"},
      {"%02d", W(u"%02d:%02d", 7, 45), u"07:45"},
      {"%4d", W(u"[%4d]", 7), u"[   7]"},
      {"%05d negative", W(u"[%05d]", -42), u"[-0042]"},
      {"%-5d", W(u"[%-5d]", 42), u"[42   ]"},
      {"%-05d ignores 0", W(u"[%-05d]", 42), u"[42   ]"},
      {"%.3d", W(u"[%.3d]", 7), u"[007]"},
      {"%.3d negative", W(u"[%.3d]", -7), u"[-007]"},
      {"%08.3d precision beats 0", W(u"[%08.3d]", 7), u"[     007]"},
      {"%.0d of zero", W(u"[%.0d]", 0), u"[]"},
      {"%u", W(u"%u", 4294967295u), u"4294967295"},
      {"%lu", W(u"%lu", 4000000000u), u"4000000000"},
      {"%10lu", W(u"[%10lu]", 12345u), u"[     12345]"},
      {"%x", W(u"%x", 0xbeefu), u"beef"},
      {"%X", W(u"%X", 0xbeefu), u"BEEF"},
      {"%.2X", W(u"%.2X-%.2X", 10u, 0xABCu), u"0A-ABC"},
      {"%02X", W(u"%02X", 0u), u"00"},
      {"%#x", W(u"%#x|%#x", 255u, 0u), u"0xff|0"},
      {"%08X", W(u"%08X", 0xDEADu), u"0000DEAD"},
      {"%+u has no sign", W(u"%+u", 5u), u"5"},
      {"%hu", W(u"%hu", 65536 + 5), u"5"},
      {"%hd", W(u"%hd", 0xFFFF), u"-1"},
      {"%c", W(u"%c%c", u'O', u'k'), u"Ok"},
      {"%c above 127", W(u"%c", 0x00E9), u"\u00e9"},
      {"%3c", W(u"[%3c]", u'x'), u"[  x]"},
      {"%%", W(u"100%%"), u"100%"},
      {"%*d", W(u"[%*d]", 5, 42), u"[   42]"},
      {"%-*d", W(u"[%-*d]", 5, 42), u"[42   ]"},
      {"%*d negative width", W(u"[%*d]", -5, 42), u"[42   ]"},
      {"%.*s", W(u"[%.*s]", 2, u"abc"), u"[ab]"},
      {"%.*d negative precision", W(u"[%.*d]", -1, 42), u"[42]"},
      {"%*.*d", W(u"[%*.*d]", 6, 3, 5), u"[   005]"},
      {"unknown conversion", W(u"[%q]"), u"[%q]"},
      {"unknown with width", W(u"[%5q|%d]", 3), u"[%5q|3]"},
      {"lone % at the end", W(u"50%"), u"50%"},
      {"message form", W(u"GetAdaptersInfo failed with error %d\n", -1),
       u"GetAdaptersInfo failed with error -1\n"},
  };
  for (const WideRow& row : rows) EXPECT_EQ(row.got, row.expected) << row.what;
}

struct NarrowRow {
  const char* what;
  std::string got;
  std::string expected;
};

TEST(StringCchPrintfA, FormatsWithEightBitText) {
  const char* nullText = nullptr;
  // In the last row %z is copied unchanged and %% becomes one percent sign, giving %z%.
  const NarrowRow rows[] = {
      {"%s", A("[%s]", "eth0"), "[eth0]"},
      {"%s keeps bytes above 127", A("%s", "caf\xe9\xff"), "caf\xe9\xff"},
      {"%-8s", A("[%-8s]", "ab"), "[ab      ]"},
      {"null %s", A("%s", nullText), "(null)"},
      {"%c above 127", A("%c", 0xE9), "\xe9"},
      {"%lu", A("%lu", 4294967295u), "4294967295"},
      {"%d.%d.%d.%d", A("%d.%d.%d.%d", 198, 18, 0, 5), "198.18.0.5"},
      {"%02X", A("%02X-%02X", 0x0Au, 0xFFu), "0A-FF"},
      {"unknown", A("%z%%"), "%z%"},
  };
  for (const NarrowRow& row : rows) EXPECT_EQ(row.got, row.expected) << row.what;
}

// A buffer with guard units after the count given to the call.
struct Guarded {
  // The four extra units are the guards. The whole buffer starts as '#', so the text under test
  // has to bring its own terminator.
  explicit Guarded(size_t cch) : cch(cch), units(cch + 4, u'#') {}
  // Looks only at the units from cch on; what was written before them is compared separately.
  bool GuardsIntact() const {
    for (size_t i = cch; i < units.size(); ++i)
      if (units[i] != u'#') return false;
    return true;
  }
  size_t cch;
  std::vector<WCHAR> units;
};

TEST(StringCchPrintfW, CutsAtTheExactBufferSize) {
  struct Row {
    size_t cch;
    HRESULT result;
    std::u16string text;
  };
  // "id=12345" is 8 units: it needs 9 with the terminator.
  const Row rows[] = {
      {9, S_OK, u"id=12345"},
      {8, STRSAFE_E_INSUFFICIENT_BUFFER, u"id=1234"},
      {4, STRSAFE_E_INSUFFICIENT_BUFFER, u"id="},
      {1, STRSAFE_E_INSUFFICIENT_BUFFER, u""},
  };
  for (const Row& row : rows) {
    // A new buffer for each row, so text from a longer row cannot pass for the result of a shorter
    // one.
    Guarded buffer(row.cch);
    EXPECT_EQ(StringCchPrintfW(buffer.units.data(), row.cch, u"id=%d", 12345), row.result) << row.cch;
    EXPECT_EQ(std::u16string(buffer.units.data()), row.text) << row.cch;
    EXPECT_TRUE(buffer.GuardsIntact()) << row.cch;
  }
}

TEST(StringCchPrintfW, WideFieldsAndLongTextsStayInside) {
  const WCHAR* longText = u"abcdefghijklmnopqrstuvwxyz";
  Guarded a(8);
  // The full field is 99 spaces and then the digit. Seven units fit before the terminator, so only
  // spaces are seen.
  EXPECT_EQ(StringCchPrintfW(a.units.data(), 8, u"%100d", 1), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(a.units.data()), u"       ");
  EXPECT_TRUE(a.GuardsIntact());
  Guarded b(8);
  EXPECT_EQ(StringCchPrintfW(b.units.data(), 8, u"%s", longText), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(b.units.data()), u"abcdefg");
  EXPECT_TRUE(b.GuardsIntact());
  Guarded c(8);
  // The width is INT_MAX and the bar comes after it, so the full length is more than an int can
  // hold. The result must still be 'x', six spaces and the terminator.
  EXPECT_EQ(StringCchPrintfW(c.units.data(), 8, u"%-2147483647s|", u"x"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(c.units.data()), u"x      ");
  EXPECT_TRUE(c.GuardsIntact());
}

TEST(StringCchPrintf, RejectsBadCountsWithoutWriting) {
  WCHAR wide[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(StringCchPrintfW(wide, 0, u"x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(wide[0], u'#');
  // The count alone is refused here, before anything reaches the four-unit buffer.
  EXPECT_EQ(StringCchPrintfW(wide, size_t{STRSAFE_MAX_CCH} + 1, u"x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(wide[0], u'#');
  EXPECT_EQ(StringCchPrintfW(wide, 4, nullptr), STRSAFE_E_INVALID_PARAMETER);
  // Unlike a bad count, a null format with a usable count leaves an empty string.
  EXPECT_EQ(wide[0], 0);
  char narrow[2] = {'#', '#'};
  EXPECT_EQ(StringCchPrintfA(narrow, 0, "x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(narrow[0], '#');
  // "12" needs three bytes with its terminator, so two bytes keep only "1".
  EXPECT_EQ(StringCchPrintfA(narrow, 2, "%d", 12), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(narrow), "1");
}

}  // namespace
