// The platform's formatted print, both widths, over the one formatter.
#include <cstdarg>

#include "device/core/text_format.h"

// The 16-bit pointers select the char16_t formatter, so its %s arguments must be 16-bit text too.
HRESULT StringCchPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  HRESULT result = dev::core::text::FormatInto(pszDest, cchDest, pszFormat, args);
  va_end(args);
  return result;
}

// Same path with 8-bit pointers: %s must be given 8-bit text here.
HRESULT StringCchPrintfA(LPSTR pszDest, size_t cchDest, LPCSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  HRESULT result = dev::core::text::FormatInto(pszDest, cchDest, pszFormat, args);
  va_end(args);
  return result;
}
