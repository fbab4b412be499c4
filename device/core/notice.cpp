/*
 * Keeps one notice in a function-local static; empty text means none.
 */
#include "device/core/notice.h"

#include <utility>

namespace dev::core::notice {
namespace {

std::u16string& Shown() {
  static std::u16string text;
  return text;
}

}  // namespace

void Post(std::u16string text) { Shown() = std::move(text); }

// The reference is live: a later Post or Dismiss changes it.
const std::u16string& Text() { return Shown(); }

bool Dismiss() {
  if (Shown().empty()) return false;
  Shown().clear();
  return true;
}

}  // namespace dev::core::notice
