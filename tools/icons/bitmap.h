// An icon resource's image as the straight RGBA pixels a picture file holds.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core.h"

namespace tools::icons {

struct Rgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 0;
  bool operator==(const Rgba&) const = default;
};

// Rows top to bottom, each left to right. Every pixel is either opaque or
// clear, as an icon's mask makes it.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;

  const Rgba& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The image's palette colours where its mask bit is 0, clear where it is 1.
// Throws std::invalid_argument for an image of other than 4 bits a pixel.
Bitmap Decoded(const ICONIMAGE& image);

// Each pixel as a square of factor x factor, so that pixel art stays sharp.
Bitmap Enlarged(const Bitmap& bitmap, int factor);

}  // namespace tools::icons
