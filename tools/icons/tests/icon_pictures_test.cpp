/*
 * Checks the path from icon resource to picture: decoding to a bitmap, enlarging, and writing as
 * PNG or SVG. One small hand-made image with a known palette feeds the decoding and PNG tests,
 * while the SVG test builds its bitmap directly. The program's own icon is decoded as well, to
 * compare its two images. The PNG tests share a fixture that names a temporary folder and removes
 * it afterwards.
 */
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "res/templates.h"
#include "tools/icons/bitmap.h"
#include "tools/icons/png_file.h"
#include "tools/icons/svg_text.h"

namespace tools::icons {
namespace {

constexpr Rgba kClear{};
constexpr Rgba kRed{0xFF, 0x00, 0x00, 0xFF};
constexpr Rgba kGreen{0x00, 0x80, 0x00, 0xFF};

// Entries read 0xRRGGBB, so entry 1 decodes to red 0x12, green 0x34, blue 0x56; the nine not
// listed are zero.
const DWORD kPalette[16] = {0x000000, 0x123456, 0xABCDEF, 0xFF0000, 0x008000, 0x0000FF, 0xFFFFFF};

// 3 x 2 pixels: rows of 2 bytes (the last nibble is padding) and masks of
// one byte (the last five bits are padding, set in the second row).
const BYTE kPixels[4] = {0x12, 0x3F, 0x45, 0x6F};
// 0x40 begins with bits 010, so only the middle pixel of the first row is clear; 0x1F begins with
// 000, so the second row is wholly opaque.
const BYTE kMask[2] = {0x40, 0x1F};
const ICONIMAGE kImage{3, 2, 4, kPalette, kPixels, kMask};

TEST(IconBitmap, DecodesNibblesHighFirstAndMaskBitsFromTheTop) {
  Bitmap bitmap = Decoded(kImage);
  ASSERT_EQ(bitmap.width, 3);
  ASSERT_EQ(bitmap.height, 2);
  EXPECT_EQ(bitmap.At(0, 0), (Rgba{0x12, 0x34, 0x56, 0xFF}));
  EXPECT_EQ(bitmap.At(1, 0), kClear);  // its colour (2) is masked out
  EXPECT_EQ(bitmap.At(2, 0), kRed);
  EXPECT_EQ(bitmap.At(0, 1), kGreen);
  EXPECT_EQ(bitmap.At(1, 1), (Rgba{0x00, 0x00, 0xFF, 0xFF}));
  EXPECT_EQ(bitmap.At(2, 1), (Rgba{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(IconBitmap, RefusesAnotherDepth) {
  ICONIMAGE eightBits = kImage;
  eightBits.bitCount = 8;
  EXPECT_THROW(Decoded(eightBits), std::invalid_argument);
}

TEST(IconBitmap, EnlargesEachPixelToASquare) {
  Bitmap large = Enlarged(Bitmap{2, 1, {kRed, kGreen}}, 3);
  ASSERT_EQ(large.width, 6);
  ASSERT_EQ(large.height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(large.At(x, y), x < 3 ? kRed : kGreen) << x << "," << y;
}

// The exporter draws each size from whichever image divides it, so the two
// images must show one picture.
TEST(ProgramIcon, LargeImageIsTheSmallOneDoubled) {
  ASSERT_EQ(ProgramIcon.count, 2);
  Bitmap large = Decoded(ProgramIcon.images[0]);
  Bitmap small = Decoded(ProgramIcon.images[1]);
  ASSERT_EQ(large.width, 32);
  ASSERT_EQ(small.width, 16);
  EXPECT_EQ(large.pixels, Enlarged(small, 2).pixels);
  EXPECT_EQ(small.At(1, 2), kRed);  // the top of the I, drawn in the palette's red
  EXPECT_EQ(small.At(0, 0), kClear);
}

class PngFile : public testing::Test {
 protected:
  // Runs after a failed ASSERT too, and does nothing if the test never created the folder.
  void TearDown() override { std::filesystem::remove_all(folder_); }
  // The process id keeps test processes running at the same time out of each other's folder.
  std::filesystem::path folder_ = std::filesystem::temp_directory_path() / ("icon_test." + std::to_string(getpid()));
};

TEST_F(PngFile, ReadsBackAsWritten) {
  std::filesystem::create_directories(folder_);
  Bitmap bitmap = Enlarged(Decoded(kImage), 2);
  WritePng(bitmap, folder_ / "icon.png");

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (folder_ / "icon.png").c_str())) << image.message;
  // Set after the header is read, because that call stores the file's own format here, and before
  // PNG_IMAGE_SIZE, which depends on it: 6 x 4 pixels of 4 bytes give 96 bytes, so 24 elements.
  image.format = PNG_FORMAT_RGBA;
  Bitmap read{static_cast<int>(image.width), static_cast<int>(image.height),
              std::vector<Rgba>(PNG_IMAGE_SIZE(image) / sizeof(Rgba))};
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.pixels.data(), 0, nullptr)) << image.message;
  EXPECT_EQ(read.width, 6);
  EXPECT_EQ(read.height, 4);
  EXPECT_EQ(read.pixels, bitmap.pixels);
}

TEST_F(PngFile, UnwritableFileSaysWhich) {
  try {
    // Neither folder_ nor the folder below it is created here, so the file cannot be opened.
    WritePng(Decoded(kImage), folder_ / "missing" / "icon.png");
    FAIL() << "written into a folder that does not exist";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("missing/icon.png"), std::string::npos) << e.what();
  }
}

// Red appears first, so its path leads and gathers runs from both rows; a run ends with its row.
TEST(SvgText, OnePathPerColourOneRectanglePerRun) {
  Bitmap bitmap{3, 2, {kRed, kRed, kClear, kGreen, kRed, kRed}};
  EXPECT_EQ(SvgText(bitmap),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3\" height=\"2\" viewBox=\"0 0 3 2\">\n"
            "  <path fill=\"#ff0000\" d=\"M0 0h2v1h-2zM1 1h2v1h-2z\"/>\n"
            "  <path fill=\"#008000\" d=\"M0 1h1v1h-1z\"/>\n"
            "</svg>\n");
}

}  // namespace
}  // namespace tools::icons
