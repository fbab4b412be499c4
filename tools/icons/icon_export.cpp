// icon_export: the program's icon (res/icons.cpp, the group the platform
// shows for the program) as the files of a freedesktop icon theme, made at
// build time so that the installed icon is the one the program carries.
//
//   icon_export THEME_FOLDER NAME SIZE...
//
// writes THEME_FOLDER/SIZExSIZE/apps/NAME.png for each size, drawn from the
// largest square image that a whole factor enlarges to it (pixel art stays
// sharp), and THEME_FOLDER/scalable/apps/NAME.svg from the largest image.
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "res/templates.h"
#include "tools/icons/bitmap.h"
#include "tools/icons/png_file.h"
#include "tools/icons/svg_text.h"

namespace {

using tools::icons::Bitmap;
using tools::icons::Decoded;
using tools::icons::Enlarged;
namespace fs = std::filesystem;

std::span<const ICONIMAGE> ProgramImages() { return {ProgramIcon.images, ProgramIcon.count}; }

const ICONIMAGE& LargestImage() {
  const ICONIMAGE* largest = nullptr;
  for (const ICONIMAGE& image : ProgramImages())
    if (!largest || image.width * image.height > largest->width * largest->height) largest = &image;
  if (!largest) throw std::runtime_error("the program's icon has no image");
  return *largest;
}

Bitmap DrawnAt(int size) {
  const ICONIMAGE* source = nullptr;
  for (const ICONIMAGE& image : ProgramImages())
    if (image.width == image.height && size % image.width == 0 && (!source || image.width > source->width))
      source = &image;
  if (!source) throw std::runtime_error("no image of the program's icon enlarges to " + std::to_string(size));
  return Enlarged(Decoded(*source), size / source->width);
}

int ParsedSize(std::string_view text) {
  int size = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (error != std::errc{} || end != text.data() + text.size() || size <= 0)
    throw std::invalid_argument("not a size: " + std::string(text));
  return size;
}

fs::path AppsFolder(const fs::path& theme, const std::string& sizeFolder) {
  fs::path folder = theme / sizeFolder / "apps";
  fs::create_directories(folder);
  return folder;
}

void WriteSvg(const Bitmap& bitmap, const fs::path& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << tools::icons::SvgText(bitmap);
  if (!out.flush()) throw std::runtime_error(file.string() + ": cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: icon_export THEME_FOLDER NAME SIZE...\n");
    return 2;
  }
  try {
    const fs::path theme = argv[1];
    const std::string name = argv[2];
    for (int i = 3; i < argc; ++i) {
      int size = ParsedSize(argv[i]);
      std::string sizeFolder = std::to_string(size) + "x" + std::to_string(size);
      tools::icons::WritePng(DrawnAt(size), AppsFolder(theme, sizeFolder) / (name + ".png"));
    }
    WriteSvg(Decoded(LargestImage()), AppsFolder(theme, "scalable") / (name + ".svg"));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "icon_export: %s\n", e.what());
    return 1;
  }
  return 0;
}
