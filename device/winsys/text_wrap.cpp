/*
 * Cuts a line at the last blank that fits, again and again, until the rest fits.
 */
#include "device/winsys/text_wrap.h"

namespace dev::winsys {

void WrapAtBlanks(std::u16string_view line, size_t width, std::vector<std::u16string>& out) {
  // A width of 0 would remove nothing and loop forever.
  if (width == 0) width = 1;
  while (line.size() > width) {
    // A blank at index width still counts, so a word of exactly width units stays whole.
    size_t cut = line.rfind(u' ', width);
    if (cut == std::u16string_view::npos || cut == 0) {
      out.emplace_back(line.substr(0, width));
      line.remove_prefix(width);
    } else {
      out.emplace_back(line.substr(0, cut));
      line.remove_prefix(cut + 1);
    }
  }
  out.emplace_back(line);
}

}  // namespace dev::winsys
