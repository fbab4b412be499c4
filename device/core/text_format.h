// One bounded formatter for both text widths: the engine behind
// StringCchPrintfW (16-bit format, %s takes 16-bit text) and
// StringCchPrintfA (8-bit format, %s takes 8-bit text).
#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/core.h"

namespace dev::core::text {

// Writes at most cchDest units including the terminator. Conversions: %s
// %c %d %i %u %x %X %%, flags - 0 blank + #, width and precision (either
// may be *), sizes h and l (l is 32 bits, as on the device). A null %s
// prints "(null)"; an unknown conversion is copied as it stands.
// S_OK, or STRSAFE_E_INSUFFICIENT_BUFFER when the text was cut.
template <typename Ch>
HRESULT FormatInto(Ch* dest, std::size_t cchDest, const Ch* format, va_list args);

extern template HRESULT FormatInto<char>(char*, std::size_t, const char*, va_list);
extern template HRESULT FormatInto<char16_t>(char16_t*, std::size_t, const char16_t*, va_list);

}  // namespace dev::core::text
