#include "tools/icons/png_file.h"

#include <png.h>

#include <stdexcept>

namespace tools::icons {

void WritePng(const Bitmap& bitmap, const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.width);
  image.height = static_cast<png_uint_32>(bitmap.height);
  image.format = PNG_FORMAT_RGBA;
  static_assert(sizeof(Rgba) == 4, "one PNG_FORMAT_RGBA pixel");
  // The simplified API frees its own state, also after a failure.
  if (!png_image_write_to_file(&image, file.c_str(), 0, bitmap.pixels.data(), 0, nullptr))
    throw std::runtime_error(file.string() + ": " + image.message);
}

}  // namespace tools::icons
