// Breaking a line of text into lines of a given width, as message boxes and
// the help viewer show their text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dev::winsys {

// Appends the line broken at blanks into lines of at most width units (the
// blank at a break is dropped); a word longer than that is cut. An empty
// line stays one empty line.
void WrapAtBlanks(std::u16string_view line, size_t width, std::vector<std::u16string>& out);

}  // namespace dev::winsys
