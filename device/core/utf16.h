// 16-bit device text: its characters (surrogate pairs joined), and the
// UTF-8 that Linux programs and files take.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dev::core {

inline constexpr bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline constexpr bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
inline constexpr bool IsSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// C0, DEL and C1: characters that lay text out or drive a terminal, which
// no text from outside may do as itself.
inline constexpr bool IsControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
// What a control character is shown as, on the screen and in the
// program's 8-bit text alike: a middle dot, which one byte holds.
inline constexpr char32_t kControlPlaceholder = U'\u00B7';

// The character that starts at text[at] and the 16-bit units it takes: a
// surrogate pair is one character of two units; any other unit, a lone
// surrogate too, is one of its own value.
struct Utf16Character {
  char32_t value;
  std::size_t units;
};
inline constexpr Utf16Character CharacterAt(std::u16string_view text, std::size_t at) {
  char32_t unit = text[at];
  if (IsHighSurrogate(unit) && at + 1 < text.size() && IsLowSurrogate(text[at + 1]))
    return {0x10000 + ((unit - 0xD800) << 10) + (text[at + 1] - 0xDC00), 2};
  return {unit, 1};
}

// Appends one character as 16-bit text, past U+FFFF as a surrogate pair; a
// value past Unicode becomes U+FFFD.
void AppendUtf16(std::u16string& out, char32_t c);

// Appends one character as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// Surrogate pairs become one character; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// The character of a well-formed UTF-8 sequence at text[at] and its
// length; 0 bytes when the sequence there is not well-formed (an overlong
// form, a surrogate, a value past Unicode, a cut sequence, a stray byte).
struct Utf8Character {
  char32_t value;
  std::size_t bytes;
};
Utf8Character Utf8At(std::string_view text, std::size_t at);

// UTF-8 as 16-bit text; each byte that does not belong to a well-formed
// character (an overlong form, a surrogate, a value past Unicode, a cut
// sequence) becomes U+FFFD.
std::u16string FromUtf8(std::string_view text);

// A terminated 16-bit text, or the empty text for null.
std::u16string_view ViewOf(const char16_t* text);

}  // namespace dev::core
