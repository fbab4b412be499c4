/*
 * Replaces control characters first, then whatever the locale cannot encode or show in one column.
 */
#include "device/term/glyph.h"

#include <climits>
#include <cwchar>

#include "device/winsys/canvas.h"

namespace dev::term {
namespace {

bool ShowsInOneColumn(wchar_t c) {
  // wcwidth gives 2 for wide characters, 0 for combining ones and -1 for unprintable ones.
  if (wcwidth(c) != 1) return false;
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, c, &state) != static_cast<size_t>(-1);
}

}  // namespace

wchar_t Displayable(char32_t ch) {
  if (winsys::IsControlCharacter(ch)) ch = winsys::kControlPlaceholder;
  if (ch > static_cast<char32_t>(WCHAR_MAX)) return L'?';
  wchar_t c = static_cast<wchar_t>(ch);
  return ShowsInOneColumn(c) ? c : L'?';
}

}  // namespace dev::term
