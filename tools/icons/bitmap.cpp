/*
 * Turns a 4-bit icon image, with its palette and mask, into RGBA pixels, and enlarges such bitmaps
 * by whole factors. Decoding asks the mask first and reads a palette index only for opaque pixels.
 */
#include "tools/icons/bitmap.h"

#include <stdexcept>
#include <string>

namespace tools::icons {
namespace {

// Both kinds of row are padded to a whole byte.
int PixelRowBytes(int width) { return (width * 4 + 7) / 8; }
// A width of 12 takes 6 bytes of pixels but 2 of mask, its last 4 bits being padding.
int MaskRowBytes(int width) { return (width + 7) / 8; }

int ColourIndex(const ICONIMAGE& image, int x, int y) {
  // Two pixels share a byte, the left one in the high half.
  BYTE two = image.pixels[y * PixelRowBytes(image.width) + x / 2];
  return x % 2 == 0 ? two >> 4 : two & 0x0F;
}

bool IsClear(const ICONIMAGE& image, int x, int y) {
  BYTE eight = image.mask[y * MaskRowBytes(image.width) + x / 8];
  // The leftmost pixel is the highest bit: x = 10 reads bit 5 of the row's second byte.
  return (eight >> (7 - x % 8)) & 1;
}

Rgba Opaque(DWORD rgb) {
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
          static_cast<std::uint8_t>(rgb), 0xFF};
}

}  // namespace

Bitmap Decoded(const ICONIMAGE& image) {
  if (image.bitCount != 4)
    throw std::invalid_argument("an icon image of " + std::to_string(image.bitCount) +
                                " bits a pixel; only 4 are known");
  Bitmap bitmap{image.width, image.height, {}};
  bitmap.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      bitmap.pixels.push_back(IsClear(image, x, y) ? Rgba{} : Opaque(image.palette[ColourIndex(image, x, y)]));
  return bitmap;
}

// Dividing target coordinates rounds down, so with factor 3 columns 0 to 2 all copy source column
// 0.
Bitmap Enlarged(const Bitmap& bitmap, int factor) {
  Bitmap large{bitmap.width * factor, bitmap.height * factor, {}};
  large.pixels.reserve(static_cast<std::size_t>(large.width) * large.height);
  for (int y = 0; y < large.height; ++y)
    for (int x = 0; x < large.width; ++x) large.pixels.push_back(bitmap.At(x / factor, y / factor));
  return large;
}

}  // namespace tools::icons
