// The bounded formatter. Parses one conversion at a time and writes through
// a writer that never passes the buffer and stops as soon as it is full.
#include "device/core/text_format.h"

#include <climits>
#include <cstdint>

#include "device/core/bounded_text.h"

namespace dev::core::text {
namespace {

// A va_list may be an array type, which turns into a pointer when passed on. Wrapped in a struct
// it goes by reference, so each helper takes up the arguments where the last one stopped.
struct Arguments {
  va_list list;
};

// Keeps length_ below cch_, so the destructor always has room for the terminator. This needs a
// count of at least 1, which FormatInto checks before it makes a writer.
template <typename Ch>
class BoundedWriter {
 public:
  BoundedWriter(Ch* dest, std::size_t cch) : dest_(dest), cch_(cch) {}
  ~BoundedWriter() { dest_[length_] = 0; }
  BoundedWriter(const BoundedWriter&) = delete;
  BoundedWriter& operator=(const BoundedWriter&) = delete;

  void Put(Ch unit) {
    // One unit stays reserved for the terminator: with cch_ 4, three units are stored and the
    // fourth Put only sets cut_.
    if (length_ + 1 < cch_) {
      dest_[length_++] = unit;
    } else {
      cut_ = true;
    }
  }
  void Repeat(Ch unit, std::size_t count) {
    // Stopping at the cut bounds the work by the buffer, however large a width or precision the
    // format asks for.
    for (; count > 0 && !cut_; --count) Put(unit);
  }
  void Write(const Ch* units, std::size_t count) {
    for (std::size_t i = 0; i < count && !cut_; ++i) Put(units[i]);
  }
  bool Cut() const { return cut_; }

 private:
  Ch* dest_;
  std::size_t cch_;
  std::size_t length_ = 0;
  bool cut_ = false;
};

// Only Short changes how an argument is read; Long and Default both take 32 bits.
enum class Size { Default, Short, Long };

struct Conversion {
  bool left = false;
  bool zero = false;
  bool blank = false;
  bool plus = false;
  bool alternate = false;
  std::size_t width = 0;
  int precision = -1;  // none
  Size size = Size::Default;
};

template <typename Ch>
bool IsDigit(Ch c) {
  return c >= '0' && c <= '9';
}

// Digits saturate rather than wrap: a width beyond any buffer is simply large.
template <typename Ch>
int ReadNumber(const Ch*& p) {
  // Wider than int, so that the step from INT_MAX to ten times that plus a digit cannot overflow
  // before it is clamped.
  long long value = 0;
  for (; IsDigit(*p); ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT_MAX) value = INT_MAX;
  }
  return static_cast<int>(value);
}

// Takes flags in any order, repeats included. Running before ReadWidth, it claims a leading 0: in
// %05d the 0 is a flag and the width is 5.
template <typename Ch>
void ReadFlags(const Ch*& p, Conversion& c) {
  for (;; ++p) {
    switch (*p) {
      case '-': c.left = true; break;
      case '0': c.zero = true; break;
      case ' ': c.blank = true; break;
      case '+': c.plus = true; break;
      case '#': c.alternate = true; break;
      default: return;
    }
  }
}

template <typename Ch>
void ReadWidth(const Ch*& p, Conversion& c, Arguments& args) {
  if (*p == '*') {
    ++p;
    int width = va_arg(args.list, int);
    if (width < 0) c.left = true;
    // Negated as unsigned, since INT_MIN has no positive int: it becomes the width 2147483648.
    c.width = width < 0 ? 0u - static_cast<unsigned>(width) : static_cast<unsigned>(width);
  } else {
    c.width = static_cast<std::size_t>(ReadNumber(p));
  }
}

template <typename Ch>
void ReadPrecision(const Ch*& p, Conversion& c, Arguments& args) {
  if (*p != '.') return;
  ++p;
  if (*p == '*') {
    ++p;
    int precision = va_arg(args.list, int);
    c.precision = precision < 0 ? -1 : precision;
  } else {
    // A dot without digits reads as precision 0, which is not the same as none: %.s prints no
    // text.
    c.precision = ReadNumber(p);
  }
}

template <typename Ch>
void ReadSize(const Ch*& p, Conversion& c) {
  if (*p == 'h') {
    c.size = Size::Short;
    ++p;
  } else if (*p == 'l') {
    c.size = Size::Long;
    ++p;
  }
}

// Fills the field around a body of `length` units that `emit` writes.
template <typename Ch, typename Emit>
void Padded(BoundedWriter<Ch>& w, const Conversion& c, std::size_t length, Emit emit) {
  std::size_t pad = c.width > length ? c.width - length : 0;
  if (!c.left) w.Repeat(' ', pad);
  emit();
  if (c.left) w.Repeat(' ', pad);
}

// Collects the digits lowest first, works out the sign or 0x prefix and the zeros, and only then
// writes, because Padded needs the whole length before the first unit goes out.
template <typename Ch>
void EmitInteger(BoundedWriter<Ch>& w, const Conversion& c, bool negative, std::uint32_t magnitude,
                 unsigned base, bool upper, bool signedConversion) {
  const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Enough for 32 bits: at most 10 digits in base 10 and 8 in base 16.
  Ch digits[16];
  std::size_t count = 0;
  for (std::uint32_t v = magnitude; v != 0; v /= base) digits[count++] = digitSet[v % base];
  // The loop above yields nothing for zero, so its one digit is added here; an explicit precision
  // of 0 leaves it out.
  if (magnitude == 0 && c.precision != 0) digits[count++] = '0';

  Ch prefix[2];
  std::size_t prefixLength = 0;
  if (negative) {
    prefix[prefixLength++] = '-';
  } else if (signedConversion && c.plus) {
    prefix[prefixLength++] = '+';
  } else if (signedConversion && c.blank) {
    prefix[prefixLength++] = ' ';
  } else if (c.alternate && base == 16 && magnitude != 0) {
    prefix[prefixLength++] = '0';
    prefix[prefixLength++] = upper ? 'X' : 'x';
  }
  // Zeros that bring the digits up to the precision: %.5d of 42 needs three and prints 00042.
  std::size_t precisionZeros =
      c.precision > 0 && static_cast<std::size_t>(c.precision) > count ? c.precision - count : 0;
  std::size_t length = prefixLength + precisionZeros + count;
  // The 0 flag pads between sign and digits, unless a precision or '-' rules it out.
  std::size_t fieldZeros = (c.zero && !c.left && c.precision < 0 && c.width > length) ? c.width - length : 0;

  // The field zeros count as body, so Padded finds no blanks left to add. %+08d of 42 has one sign
  // and two digits, hence five zeros: +0000042.
  Padded(w, c, length + fieldZeros, [&] {
    w.Write(prefix, prefixLength);
    w.Repeat('0', fieldZeros + precisionZeros);
    for (std::size_t i = count; i > 0 && !w.Cut(); --i) w.Put(digits[i - 1]);
  });
}

template <typename Ch>
void EmitSigned(BoundedWriter<Ch>& w, const Conversion& c, Arguments& args) {
  int value = va_arg(args.list, int);
  // Keeps the low 16 bits with their sign: %hd of 65535 prints -1.
  if (c.size == Size::Short) value = static_cast<short>(value);
  bool negative = value < 0;
  // Subtracting as unsigned gives INT_MIN its true magnitude, 2147483648, where negating the int
  // would overflow.
  std::uint32_t magnitude = negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  EmitInteger(w, c, negative, magnitude, 10, false, true);
}

template <typename Ch>
void EmitUnsigned(BoundedWriter<Ch>& w, const Conversion& c, Arguments& args, unsigned base, bool upper) {
  unsigned value = va_arg(args.list, unsigned);
  if (c.size == Size::Short) value = static_cast<unsigned short>(value);
  EmitInteger(w, c, false, value, base, upper, false);
}

template <typename Ch>
void EmitText(BoundedWriter<Ch>& w, const Conversion& c, const Ch* text) {
  static constexpr Ch kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
  if (text == nullptr) text = kNull;
  // Never read past the precision: the argument need not be terminated there.
  std::size_t length = 0;
  while ((c.precision < 0 || length < static_cast<std::size_t>(c.precision)) && text[length] != 0) ++length;
  Padded(w, c, length, [&] { w.Write(text, length); });
}

template <typename Ch>
void EmitUnit(BoundedWriter<Ch>& w, const Conversion& c, Arguments& args) {
  // A variadic call promotes narrow units to int, so an int is what must be read back, for both
  // widths.
  Ch unit = static_cast<Ch>(va_arg(args.list, int));
  Padded(w, c, 1, [&] { w.Put(unit); });
}

// Handles the conversion at p (just past its '%'); false when it is not one
// the formatter knows, leaving p at the character that ended the attempt.
template <typename Ch>
bool Convert(BoundedWriter<Ch>& w, const Ch*& p, Arguments& args) {
  // The order of the readers is the order of the format and also of the arguments: a * for the
  // width takes its int before a * for the precision, and both before the value itself.
  Conversion c;
  ReadFlags(p, c);
  ReadWidth(p, c, args);
  ReadPrecision(p, c, args);
  ReadSize(p, c);
  switch (*p) {
    case '%': w.Put('%'); break;
    case 'd':
    case 'i': EmitSigned(w, c, args); break;
    case 'u': EmitUnsigned(w, c, args, 10, false); break;
    case 'x': EmitUnsigned(w, c, args, 16, false); break;
    case 'X': EmitUnsigned(w, c, args, 16, true); break;
    case 'c': EmitUnit(w, c, args); break;
    case 's': EmitText(w, c, va_arg(args.list, const Ch*)); break;
    default: return false;
  }
  ++p;
  return true;
}

}  // namespace

template <typename Ch>
HRESULT FormatInto(Ch* dest, std::size_t cchDest, const Ch* format, va_list list) {
  if (!ValidCount(cchDest) || dest == nullptr) return STRSAFE_E_INVALID_PARAMETER;
  if (format == nullptr) {
    // The caller gets an empty text rather than an untouched buffer, even though the call fails.
    dest[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  Arguments args;
  // Works on a copy, so the caller still has its own list to end.
  va_copy(args.list, list);
  bool cut = false;
  {
    // The block ends the writer's life, and its destructor then writes the terminator; the cut has
    // to be read before that.
    BoundedWriter<Ch> w(dest, cchDest);
    for (const Ch* p = format; *p != 0 && !w.Cut();) {
      if (*p != '%') {
        w.Put(*p++);
        continue;
      }
      const Ch* start = p++;
      // Copies from the '%' up to the character that ended the attempt, which the loop then treats
      // as ordinary text: %5q comes out unchanged. A '%' at the very end stops at the terminator.
      if (!Convert(w, p, args)) w.Write(start, static_cast<std::size_t>(p - start));
    }
    cut = w.Cut();
  }
  va_end(args.list);
  return cut ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

// The template's body is visible only in this file, so both widths that the header declares extern
// are instantiated here.
template HRESULT FormatInto<char>(char*, std::size_t, const char*, va_list);
template HRESULT FormatInto<char16_t>(char16_t*, std::size_t, const char16_t*, va_list);

}  // namespace dev::core::text
