// The one way 8-bit platform text becomes 16-bit text: each byte's unsigned
// value becomes one unit, with no code-page mapping.
#include "adapters/adapters.h"

void WidenText(LPCSTR source, LPWSTR dest, size_t cchDest) {
  if (cchDest < 2) {
    if (cchDest == 1) dest[0] = 0;
    return;
  }
  size_t i = 0;
  while (i < cchDest - 2 && source[i] != 0) {
    dest[i] = (WCHAR)(unsigned char)source[i];
    i++;
  }
  dest[i] = 0;
  dest[i + 1] = 0;
}
