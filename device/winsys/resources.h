// The modules' resource tables, as the start-up named them.
#pragma once

#include <functional>

#include "platform/core.h"

namespace dev::winsys {

// The entry of that type and name in the module (null: the first module
// named), or null.
const RESOURCEENTRY* FindResourceEntry(HINSTANCE module, LPCWSTR name, LPCWSTR type);

// Every entry of a type in the module, in table order.
void ForEachResource(HINSTANCE module, LPCWSTR type, const std::function<void(const RESOURCEENTRY&)>& visit);

}  // namespace dev::winsys
