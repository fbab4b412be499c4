// A bitmap written as a PNG file: 8 bits a channel, with alpha.
#pragma once

#include <filesystem>

#include "tools/icons/bitmap.h"

namespace tools::icons {

// Throws std::runtime_error with libpng's reason when the file cannot be
// written.
void WritePng(const Bitmap& bitmap, const std::filesystem::path& file);

}  // namespace tools::icons
