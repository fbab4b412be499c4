// 16-bit device text to the UTF-8 that Linux programs and files take.
#pragma once

#include <string>
#include <string_view>

namespace dev::core {

// Appends one character as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// Surrogate pairs become one character; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// A terminated 16-bit text, or the empty text for null.
std::u16string_view ViewOf(const char16_t* text);

}  // namespace dev::core
