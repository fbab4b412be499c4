/*
 * Compares names unit by unit through one ASCII-only fold, so equality and ordering agree on which
 * names are the same.
 */
#include "device/core/names.h"

#include <algorithm>

namespace dev::core {
namespace {

// 'A' (65) becomes 'a' (97); an accented capital is outside the range and stays as it is.
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

bool SameName(std::u16string_view a, std::u16string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

bool LessIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char16_t x, char16_t y) { return Lower(x) < Lower(y); });
}

}  // namespace dev::core
