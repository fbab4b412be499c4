// Failures are told to the user in a box, never logged.
#include "adapters/adapters.h"

void ShowFailureMessage(HWND owner, LPCWSTR format, DWORD code) {
  WCHAR text[TEXT_UNITS];
  StringCchPrintfW(text, TEXT_UNITS, format, (int)code);
  MessageBox(owner, text, u"Pelmora", MB_OK | MB_ICONSTOP);
}
