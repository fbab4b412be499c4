/*
 * Converts between 16-bit text and UTF-8 one character at a time. Each direction decodes a
 * character, appends it in the other encoding and advances by the units or bytes it took;
 * malformed input becomes U+FFFD instead of failing the conversion.
 */
#include "device/core/utf16.h"

namespace dev::core {

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c > 0x10FFFF) c = 0xFFFD;
  if (c >= 0x10000) {
    // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give 0xD83D, its low ten bits 0x200 give
    // 0xDE00.
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    Utf16Character c = CharacterAt(text, i);
    AppendUtf8(out, IsSurrogate(c.value) ? 0xFFFD : c.value);
    i += c.units;
  }
  return out;
}

Utf8Character Utf8At(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  // Bytes 0x80 to 0xBF only continue a sequence, so as a lead they get length 0.
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return {0, 0};
  // Drops the length marker: for three bytes the mask is 0x0F, and 0xE2 leaves 2.
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {0, 0};
    value = (value << 6) | (next & 0x3F);
  }
  // The smallest value that needs each length, indexed by length; anything below it is overlong.
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kShortest[length] || value > 0x10FFFF || IsSurrogate(value)) return {0, 0};
  return {value, length};
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    Utf8Character c = Utf8At(text, i);
    AppendUtf16(out, c.bytes ? c.value : 0xFFFD);
    // Moves a single byte past a failure, so a well-formed character right behind it is still
    // found.
    i += c.bytes ? c.bytes : 1;
  }
  return out;
}

std::u16string_view ViewOf(const char16_t* text) { return text != nullptr ? std::u16string_view(text) : std::u16string_view(); }

}  // namespace dev::core
