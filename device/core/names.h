// Names as the device compares them (classes, resources, programs): ASCII
// letters without regard to case, every other unit as itself.
#pragma once

#include <string_view>

namespace dev::core {

bool SameName(std::u16string_view a, std::u16string_view b);
bool LessIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace dev::core
