// Bounded text of either width: the checks and loops behind StringCchCopy,
// StringCchCat and StringCchLength, written once for 8-bit and 16-bit units.
#pragma once

#include <cstddef>

#include "platform/core.h"

namespace dev::core::text {

inline bool ValidCount(std::size_t cch) { return cch > 0 && cch <= STRSAFE_MAX_CCH; }

// The units before the terminator, if one lies within the first cchMax.
template <typename Ch>
bool MeasureWithin(const Ch* psz, std::size_t cchMax, std::size_t* length) {
  for (std::size_t i = 0; i < cchMax; ++i) {
    if (psz[i] == 0) {
      *length = i;
      return true;
    }
  }
  return false;
}

// Copies as much of src as fits into dest[0 .. cchDest-1], terminated.
template <typename Ch>
HRESULT CopyInto(Ch* dest, std::size_t cchDest, const Ch* src) {
  std::size_t i = 0;
  for (; i + 1 < cchDest && src[i] != 0; ++i) dest[i] = src[i];
  dest[i] = 0;
  return src[i] == 0 ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

template <typename Ch>
HRESULT Copy(Ch* dest, std::size_t cchDest, const Ch* src) {
  if (!ValidCount(cchDest) || dest == nullptr) return STRSAFE_E_INVALID_PARAMETER;
  if (src == nullptr) {
    dest[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  return CopyInto(dest, cchDest, src);
}

template <typename Ch>
HRESULT Cat(Ch* dest, std::size_t cchDest, const Ch* src) {
  if (!ValidCount(cchDest) || dest == nullptr || src == nullptr) return STRSAFE_E_INVALID_PARAMETER;
  std::size_t used = 0;
  // A destination with no terminator inside its count is not a text to append to.
  if (!MeasureWithin(dest, cchDest, &used)) return STRSAFE_E_INVALID_PARAMETER;
  return CopyInto(dest + used, cchDest - used, src);
}

template <typename Ch>
HRESULT Length(const Ch* psz, std::size_t cchMax, std::size_t* pcchLength) {
  std::size_t length = 0;
  bool ok = psz != nullptr && ValidCount(cchMax) && MeasureWithin(psz, cchMax, &length);
  if (pcchLength != nullptr) *pcchLength = ok ? length : 0;
  return ok ? S_OK : STRSAFE_E_INVALID_PARAMETER;
}

}  // namespace dev::core::text
