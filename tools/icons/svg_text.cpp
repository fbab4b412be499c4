/*
 * Turns a bitmap into SVG text in two passes. The first walks the pixels row by row, cuts each row
 * into runs of one colour and appends the rectangle of each run that is not clear to its colour's
 * path data. The second writes the header and one path element for each colour collected.
 */
#include "tools/icons/svg_text.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace tools::icons {
namespace {

// The buffer exactly fits the hash sign, six digits and the closing zero.
std::string HexColour(const Rgba& colour) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
  return hex;
}

// The outline of a run of pixels: a rectangle one pixel high.
std::string RunOutline(int x, int y, int run) {
  return "M" + std::to_string(x) + " " + std::to_string(y) + "h" + std::to_string(run) + "v1h-" +
         std::to_string(run) + "z";
}

}  // namespace

std::string SvgText(const Bitmap& bitmap) {
  // Each colour's outlines, in the order the colours first appear.
  std::vector<std::pair<Rgba, std::string>> paths;
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width;) {
      const Rgba& colour = bitmap.At(x, y);
      int run = 1;
      while (x + run < bitmap.width && bitmap.At(x + run, y) == colour) ++run;
      if (colour.alpha != 0) {
        auto path = std::find_if(paths.begin(), paths.end(), [&](const auto& p) { return p.first == colour; });
        // The iterator that insert returns stays usable below even if the vector had to move its
        // elements.
        if (path == paths.end()) path = paths.insert(paths.end(), {colour, ""});
        path->second += RunOutline(x, y, run);
      }
      // Clear runs are stepped over too, and as run is at least 1 the loop always advances.
      x += run;
    }
  }

  std::string width = std::to_string(bitmap.width);
  std::string height = std::to_string(bitmap.height);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
                    "\" viewBox=\"0 0 " + width + " " + height + "\">\n";
  for (const auto& [colour, outline] : paths)
    svg += "  <path fill=\"" + HexColour(colour) + "\" d=\"" + outline + "\"/>\n";
  return svg + "</svg>\n";
}

}  // namespace tools::icons
