// The platform's bounded text functions, both widths.
#include "device/core/bounded_text.h"

namespace text = dev::core::text;

// Text that is too long is cut: "abcdef" into 4 units leaves "abc", terminated, and returns
// STRSAFE_E_INSUFFICIENT_BUFFER.
HRESULT StringCchCopyW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc) {
  return text::Copy(pszDest, cchDest, pszSrc);
}

HRESULT StringCchCopyA(LPSTR pszDest, size_t cchDest, LPCSTR pszSrc) {
  return text::Copy(pszDest, cchDest, pszSrc);
}

// cchDest counts the whole buffer, not its free part: with "ab" in 4 units, one more unit fits.
HRESULT StringCchCatW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc) {
  return text::Cat(pszDest, cchDest, pszSrc);
}

HRESULT StringCchCatA(LPSTR pszDest, size_t cchDest, LPCSTR pszSrc) {
  return text::Cat(pszDest, cchDest, pszSrc);
}

// cchMax has to cover the terminator: "abc" needs 4, and with 3 the call fails and reports length
// 0.
HRESULT StringCchLengthW(LPCWSTR psz, size_t cchMax, size_t* pcchLength) {
  return text::Length(psz, cchMax, pcchLength);
}

HRESULT StringCchLengthA(LPCSTR psz, size_t cchMax, size_t* pcchLength) {
  return text::Length(psz, cchMax, pcchLength);
}

// Unit by unit; a null text orders as the empty text.
int lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
  const WCHAR empty = 0;
  const WCHAR* a = lpString1 != nullptr ? lpString1 : &empty;
  const WCHAR* b = lpString2 != nullptr ? lpString2 : &empty;
  // Testing only a for zero is enough, since a zero in b alone already differs.
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a < *b ? -1 : (*a > *b ? 1 : 0);
}
