/*
 * Exercises image decoding, encoding, resource lookup and drawing contexts. Helpers build inputs
 * in memory: gradient and two-half pictures through Image::fromRGBA, a palette GIF through giflib,
 * an interlaced PNG through libpng, a progressive JPEG with repeated scans through libjpeg, and
 * PNG headers patched to claim another size with a recomputed CRC. Decoding tests check sizes,
 * sampled pixels and the reasons written to the error string. Resource tests point the resources
 * environment variable at a temporary folder, and where logging matters they install a log sink
 * and set it back to null at the end.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/base/Log.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCompare.h"
#include "platform/gfx/ImageContext.h"
#include "platform/gfx/MissingPicture.h"
#include "support/TestSupport.h"

namespace gfx {
namespace {

// A picture with a different colour in every pixel and a varying alpha.
ImagePtr gradientImage(int w, int h) {
  // Red rises with x and green with y from 0 to 255, blue stays 128 and alpha is always 255. For w
  // = 4, red runs 0, 85, 170, 255, and max(1, w - 1) keeps a one-pixel side from dividing by zero.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      rgba.push_back(static_cast<uint8_t>(x * 255 / std::max(1, w - 1)));
      rgba.push_back(static_cast<uint8_t>(y * 255 / std::max(1, h - 1)));
      rgba.push_back(128);
      rgba.push_back(255);
    }
  return Image::fromRGBA(w, h, rgba);
}

int gifWrite(GifFileType* gif, const GifByteType* data, int length) {
  // giflib output callback: the target vector travels in UserData, and returning length tells
  // giflib every byte was taken.
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// A 4x2 GIF: left half red, right half transparent (palette index 1).
std::vector<uint8_t> makeGif() {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gifWrite, &error);
  GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  // Selects GIF89, the version the graphics control extension carrying the transparent index
  // belongs to.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, 4, 2, 2, 0, map);
  GraphicsControlBlock gcb{};
  // Index 1 is the green entry, so green never shows; those pixels decode as clear.
  gcb.TransparentColor = 1;
  gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
  GifByteType ext[4];
  EGifGCBToExtension(&gcb, ext);
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
  EGifPutImageDesc(gif, 0, 0, 4, 2, false, nullptr);
  // Columns 0 and 1 use red index 0 and columns 2 and 3 the transparent index 1, on both rows.
  GifPixelType row[4] = {0, 0, 1, 1};
  for (int y = 0; y < 2; ++y)
    EGifPutLine(gif, row, 4);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

TEST(ImageTest, PngRoundTripKeepsPixelsAndAlpha) {
  std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 200};
  // Scale 2 makes the 2x2 pixels a 1x1 point size. In row order the pixels are opaque red, green
  // at alpha 128, blue at alpha 0, and a colour at alpha 200.
  ImagePtr image = Image::fromRGBA(2, 2, rgba, 2.0);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (Size{1, 1}));
  const std::vector<uint8_t> png = image->encodePNG();
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(Image::sniffFormat(png), ImageFormat::PNG);
  std::string error;
  ImagePtr back = Image::decode(png, 1.0, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->pixelAt(0, 0), Color::rgba8(255, 0, 0, 255));
  EXPECT_EQ(back->pixelAt(1, 1).alpha8(), 200);
  EXPECT_EQ(back->pixelAt(0, 1).alpha8(), 0);
  const Color half = back->pixelAt(1, 0);
  EXPECT_EQ(half.alpha8(), 128);
  EXPECT_NEAR(half.green8(), 255, 2);  // premultiplied storage loses a little
  EXPECT_TRUE(ImageCompare::compare(*back, *image, {1, 0, {}}));
}

TEST(ImageTest, AWrittenPngHoldsTheEncodedBytesAndAFailedWriteSaysSo) {
  testsupport::TempDir dir;
  // Large enough for the encoder to hand its output over in many pieces.
  ImagePtr big = gradientImage(300, 200);
  ASSERT_TRUE(big->writePNG(dir.path() / "big.png"));
  std::ifstream in(dir.path() / "big.png", std::ios::binary);
  const std::vector<uint8_t> written{std::istreambuf_iterator<char>(in), {}};
  // The written file must match a fresh encodePNG byte for byte, so no piece of the encoder's
  // output may be dropped or reordered.
  EXPECT_EQ(written, big->encodePNG());

  ImagePtr small = gradientImage(4, 4);
  // A missing parent folder must make the write report failure.
  EXPECT_FALSE(small->writePNG(dir.path() / "no-such-folder" / "small.png"));
  // A device that refuses every byte: a picture small enough to sit in the file's buffer fails
  // only when the file is closed, and is still reported as not written.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(small->writePNG("/dev/full"));
  }
}

TEST(ImageTest, JpegRoundTripIsCloseAndQualityChangesSize) {
  ImagePtr image = gradientImage(64, 48);
  const std::vector<uint8_t> best = image->encodeJPEG(1.0);
  const std::vector<uint8_t> worst = image->encodeJPEG(0.1);
  ASSERT_FALSE(best.empty());
  ASSERT_FALSE(worst.empty());
  // Quality 1.0 against 0.1: the lower quality must give fewer bytes.
  EXPECT_LT(worst.size(), best.size());
  std::string error;
  ImagePtr back = Image::decode(best, 1.0, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->pixelWidth(), 64);
  EXPECT_FALSE(back->hasAlpha());
  // JPEG keeps no alpha, so the decoded picture has none and is compared loosely against the
  // gradient.
  EXPECT_TRUE(ImageCompare::compare(*back, *image, {12, 0.01, {}}));
}

TEST(ImageTest, GifFirstFrameWithTransparency) {
  const std::vector<uint8_t> gif = makeGif();
  std::string error;
  ImagePtr image = Image::decode(gif, 1.0, &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->pixelWidth(), 4);
  EXPECT_EQ(image->pixelHeight(), 2);
  EXPECT_EQ(image->pixelAt(0, 0), Color::redColor());
  // Pixel (3,1) holds the transparent index 1 and so reads as clear.
  EXPECT_TRUE(image->pixelAt(3, 1).isClear());
}

std::vector<uint8_t> withPngSize(std::vector<uint8_t> png, uint32_t w, uint32_t h) {
  // IHDR data starts at byte 16; its CRC covers type and data (bytes 12..28).
  auto put = [&](size_t at, uint32_t v) {
    png[at] = v >> 24;
    png[at + 1] = (v >> 16) & 0xff;
    png[at + 2] = (v >> 8) & 0xff;
    png[at + 3] = v & 0xff;
  };
  // The header then claims the new size consistently, while the pixel data still holds the
  // original picture.
  put(16, w);
  put(20, h);
  // Offset 29 follows the 13 bytes of IHDR data that start at 16; the 17 bytes from offset 12 are
  // the chunk type plus that data.
  put(29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
  return png;
}

void pngAppend(png_structp png, png_bytep data, size_t length) {
  // libpng write callback: appends each block to the vector passed to png_set_write_fn; no flush
  // callback is given.
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The picture as an interlaced (Adam7) PNG, which comes in passes over the whole picture.
std::vector<uint8_t> interlacedPng(const Image& image) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, pngAppend, nullptr);
  png_set_IHDR(png, info, image.pixelWidth(), image.pixelHeight(), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // rgba must outlive png_write_png, because the row pointers point into it at width × 4 bytes per
  // row.
  std::vector<uint8_t> rgba = image.rgbaPixels();
  std::vector<png_bytep> rows;
  for (int y = 0; y < image.pixelHeight(); ++y)
    rows.push_back(rgba.data() + static_cast<size_t>(y) * image.pixelWidth() * 4);
  png_set_rows(png, info, rows.data());
  // PNG_TRANSFORM_IDENTITY writes the rows as given, with no conversion.
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  EXPECT_EQ(out.at(28), 1);  // the interlace method of the header
  return out;
}

// Left half opaque red, right half blue at half alpha.
ImagePtr twoHalves(int w, int h) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // With an odd width the extra middle column falls to the right half.
      const bool left = x < w / 2;
      rgba.insert(rgba.end(),
                  {static_cast<uint8_t>(left ? 255 : 0), 0, static_cast<uint8_t>(left ? 0 : 255),
                   static_cast<uint8_t>(left ? 255 : 128)});
    }
  return Image::fromRGBA(w, h, rgba);
}

// A picture shown far smaller than it is comes out at the size it is shown, its shape and its
// colours kept, whatever the format; one that fits comes out as a plain decode.
TEST(ImageTest, DecodesAPictureFittedToTheSizeItIsShown) {
  const ImagePtr halves = twoHalves(1200, 600);
  const std::vector<uint8_t> png = halves->encodePNG();
  const std::vector<uint8_t> jpeg = halves->encodeJPEG(0.95);
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    int maxSide;
    Size size;       // in pixels
    int rightAlpha;  // of the right half
    int rightBlue;   // JPEG has no alpha: its half-clear blue was written over black
    int tolerance;   // per channel
  };
  // A 1200x600 picture fitted into 100 comes out 100x50; fitted into 77, its height of 38.5 is
  // expected as 39. The 4x2 GIF fitted into 2 comes out 2x1, with a clear right half.
  const Case cases[] = {
      {"png", png, 100, {100, 50}, 128, 255, 2},
      {"png, a side that does not divide", png, 77, {77, 39}, 128, 255, 2},
      {"interlaced png", interlacedPng(*halves), 100, {100, 50}, 128, 255, 2},
      {"jpeg", jpeg, 100, {100, 50}, 255, 128, 12},
      {"jpeg, beyond what its decoder scales", jpeg, 60, {60, 30}, 255, 128, 12},
      {"gif", makeGif(), 2, {2, 1}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ImagePtr image = Image::decode(c.data, 1.0, &error, {}, c.maxSide);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->pixelWidth(), c.size.width);
    EXPECT_EQ(image->pixelHeight(), c.size.height);
    // Samples at a quarter and at three quarters of the width, halfway down, stay away from the
    // seam where shrinking blends the halves. In the 2x1 GIF they are x 0 and x 1.
    const int y = image->pixelHeight() / 2;
    const Color left = image->pixelAt(image->pixelWidth() / 4, y);
    EXPECT_NEAR(left.red8(), 255, c.tolerance);
    EXPECT_NEAR(left.blue8(), 0, c.tolerance);
    EXPECT_EQ(left.alpha8(), 255);
    const Color right = image->pixelAt(image->pixelWidth() * 3 / 4, y);
    EXPECT_NEAR(right.alpha8(), c.rightAlpha, c.tolerance);
    // A fully clear sample has no meaningful colour, so only its alpha is checked.
    if (c.rightAlpha > 0) {
      EXPECT_NEAR(right.red8(), 0, c.tolerance);
      EXPECT_NEAR(right.blue8(), c.rightBlue, c.tolerance);
    }
    // Room to spare: the picture as it is.
    ImagePtr whole = Image::decode(c.data, 1.0, &error);
    ImagePtr roomy = Image::decode(c.data, 1.0, &error, {}, 5000);
    ASSERT_TRUE(whole && roomy);
    // A limit of 5000, above every case's size, must give the same pixels as no limit at all.
    EXPECT_EQ(roomy->rgbaPixels(), whole->rgbaPixels());
  }
}

TEST(ImageTest, RefusesBadTruncatedAndOversizedInput) {
  const std::vector<uint8_t> png = gradientImage(32, 32)->encodePNG();
  const std::vector<uint8_t> jpeg = gradientImage(200, 200)->encodeJPEG(0.9);
  const std::vector<uint8_t> gif = makeGif();
  std::vector<uint8_t> hugeGif = gif;
  hugeGif[6] = hugeGif[7] = 0xff;  // logical screen 65535 wide
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", {}, "no image data"},
      {"garbage", {'h', 'e', 'l', 'l', 'o'}, "unknown image format"},
      {"truncated png", {png.begin(), png.begin() + png.size() / 2}, "truncated PNG"},
      {"truncated jpeg", {jpeg.begin(), jpeg.begin() + jpeg.size() / 2}, "truncated JPEG"},
      {"jpeg cut in its tables", {jpeg.begin(), jpeg.begin() + 300}, "truncated JPEG"},
      {"truncated gif", {gif.begin(), gif.begin() + gif.size() - 8}, "GIF"},
      {"huge png", withPngSize(png, 20000, 20000), "too large"},
      {"wide png", withPngSize(png, 9000, 10), "too large"},
      {"huge gif", hugeGif, "too large"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Image::decode(c.data, 1.0, &error)) << c.name;
    // The reason is found by substring search, so the rest of the message may vary.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
  ImageDecodeLimits tight;
  // The 32x32 PNG has 1024 pixels, over the limit of 100.
  tight.maxPixels = 100;
  std::string error;
  EXPECT_FALSE(Image::decode(png, 1.0, &error, tight));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

// A 16x16 grey progressive JPEG whose last scan comes `repeats` more times: the decoder only
// warns about the repeats, and each one is a pass over the whole picture.
std::vector<uint8_t> jpegWithRepeatedScans(int repeats) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates the output with malloc, hence std::free below.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = cinfo.image_height = 16;
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  // Progressive mode splits the picture into several scans; the last one is repeated below.
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(16);
  for (int y = 0; y < 16; ++y) {
    // Each row is a single grey level: 0, 16, and so on up to 240.
    std::fill(row.begin(), row.end(), static_cast<uint8_t>(y * 16));
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  size_t lastScan = 0;
  // Keeps the position of the last 0xFF 0xDA, the start-of-scan marker. Inside scan data a 0xFF
  // byte is followed by a stuffed zero, so the pair marks a real scan.
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i] == 0xff && out[i + 1] == 0xda)
      lastScan = i;
  const std::vector<uint8_t> scan(out.begin() + static_cast<std::ptrdiff_t>(lastScan),
                                  out.end() - 2);  // up to the end marker
  for (int i = 0; i < repeats; ++i)
    out.insert(out.end() - 2, scan.begin(), scan.end());
  return out;
}

TEST(ImageTest, RefusesAJpegOfEndlessScans) {
  std::string error;
  EXPECT_TRUE(Image::decode(jpegWithRepeatedScans(2), 1.0, &error)) << error;
  // 2 extra scans are accepted but 1000 are refused, with a message citing a cap of 500 scans.
  EXPECT_FALSE(Image::decode(jpegWithRepeatedScans(1000), 1.0, &error));
  EXPECT_NE(error.find("more than 500 scans"), std::string::npos) << error;
}

TEST(ImageTest, NamedImagesPickScaleVariantsFromResources) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir.path() / "images");
  ASSERT_TRUE(gradientImage(8, 6)->writePNG(dir.path() / "images" / "icon@2x.png"));
  ASSERT_TRUE(gradientImage(4, 3)->writePNG(dir.path() / "images" / "icon.png"));
  std::ofstream(dir.path() / "images" / "broken.png") << "not a picture";
  // Lookups find pictures under the images subfolder of the folder this variable names.
  setenv("CASTNOVA_RESOURCES", dir.str().c_str(), 1);
  ImagePtr retina = Image::named("icon", 2.0);
  ASSERT_TRUE(retina);
  EXPECT_EQ(retina->scale(), 2.0);
  // The @2x file is 8x6 pixels; at scale 2 that is 4x3 points, the same point size as the 4x3
  // plain file at scale 1.
  EXPECT_EQ(retina->size(), (Size{4, 3}));
  ImagePtr plain = Image::named("icon", 1.0);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->scale(), 1.0);
  EXPECT_EQ(plain->size(), (Size{4, 3}));
  // A name that already carries its extension is found too.
  EXPECT_TRUE(Image::named("icon.png"));
  // Kept and shared until purged.
  EXPECT_EQ(Image::named("icon", 2.0), retina);
  Image::purgeNamedCache();
  // After a purge the file is read again into a new object, even while retina still holds the old
  // one.
  EXPECT_NE(Image::named("icon", 2.0), retina);
  // A name that climbs out of the images folder is refused.
  EXPECT_FALSE(Image::named("../images/icon"));
  EXPECT_FALSE(Image::named(""));
  unsetenv("CASTNOVA_RESOURCES");
}

TEST(ImageTest, ANamedPictureIsSharedWhileHeldAndLetGoWithItsLastHolder) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir.path() / "images");
  ASSERT_TRUE(gradientImage(8, 6)->writePNG(dir.path() / "images" / "icon@2x.png"));
  setenv("CASTNOVA_RESOURCES", dir.str().c_str(), 1);
  ImagePtr shown = Image::named("icon", 2.0);
  ASSERT_TRUE(shown);
  EXPECT_EQ(Image::named("icon", 2.0), shown);
  std::weak_ptr<const Image> kept = shown;
  shown.reset();
  // The cache keeps no strong reference of its own, so dropping the only holder frees the picture.
  EXPECT_TRUE(kept.expired());
  EXPECT_TRUE(Image::named("icon", 2.0)) << "read again when asked again";
  unsetenv("CASTNOVA_RESOURCES");
}

// Picture files are input: a named one that is missing or broken draws as nothing in every
// build, and says once, in the log, which file it is and what is wrong with it.
TEST(ImageTest, BrokenNamedPicturesAreLoggedOnceAndDrawAsNothing) {
  testsupport::TempDir dir;
  const std::filesystem::path images = dir.path() / "images";
  // A directory under the @2x file name is what produces the not-a-regular-file reason.
  std::filesystem::create_directories(images / "folder@2x.png");
  const std::vector<uint8_t> png = gradientImage(32, 32)->encodePNG();
  const std::vector<uint8_t> jpeg = gradientImage(200, 200)->encodeJPEG(0.9);
  std::vector<uint8_t> random(4096);
  uint32_t seed = 12345;
  for (uint8_t& byte : random) {
    // A fixed seed makes the noise bytes the same on every run.
    seed = seed * 1103515245 + 12345;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  struct Case {
    const char* name;
    const char* file;  // written under images/ unless null
    std::vector<uint8_t> data;
    const char* reason;
  };
  const Case cases[] = {
      {"missing", nullptr, {}, "missing@2x.png: missing"},
      {"folder", nullptr, {}, "folder@2x.png: not a regular file"},
      {"empty", "empty@2x.png", {}, "empty@2x.png: could not be decoded (no image data)"},
      {"cut", "cut@2x.png", {png.begin(), png.begin() + png.size() / 2}, "truncated PNG data"},
      {"noise", "noise@2x.png", random, "noise@2x.png: could not be decoded (unknown image"},
      {"bomb", "bomb@2x.png", withPngSize(png, 100000, 100000), "image too large: 100000x100000"},
      // Within what a photo may be, far beyond what the app ships.
      {"wide", "wide@2x.png", withPngSize(png, 5000, 8), "image too large: 5000x8"},
      {"photo", "photo.jpg", {jpeg.begin(), jpeg.begin() + jpeg.size() / 2}, "truncated JPEG"},
      // A regular file by its type whose read fails, as on a failing disk.
      {"unreadable", nullptr, {}, "unreadable@2x.png: could not be read: Input/output error"},
  };
  // Reading this path from its start fails with an input/output error. The link carries the @2x
  // name, so it is the file that gets looked up.
  std::filesystem::create_symlink("/proc/self/mem", images / "unreadable@2x.png");
  for (const Case& c : cases)
    if (c.file)
      std::ofstream(images / c.file, std::ios::binary)
          .write(reinterpret_cast<const char*>(c.data.data()),
                 static_cast<std::streamsize>(c.data.size()));
  testsupport::ScopedEnv resources("CASTNOVA_RESOURCES", dir.str().c_str());
  std::vector<std::string> lines;
  base::Log::setSink([&](const std::string& line) { lines.push_back(line); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    EXPECT_FALSE(Image::named(c.name));
    EXPECT_FALSE(Image::named(c.name));
    EXPECT_FALSE(Image::named(c.name, 3.0));
    // Three lookups, one at another scale, must still produce one log line per name.
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    const std::string& line = lines.front();
    EXPECT_EQ(line.find("gfx: picture \"" + std::string(c.name) +
                        "\" draws as nothing: " + images.string() + "/"),
              0u)
        << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    EXPECT_EQ(line.find("not among the resources"), std::string::npos) << line;
  }
  // Names that are no file name are refused quietly.
  lines.clear();
  EXPECT_FALSE(Image::named("../images/cut"));
  EXPECT_FALSE(Image::named(""));
  EXPECT_TRUE(lines.empty());
  base::Log::setSink(nullptr);
}

// A picture of the album or an upload is read the same way: a read that fails is a reason,
// never an exception out of the caller.
TEST(ImageTest, APictureFileWhoseReadFailsIsRefusedWithTheReason) {
  testsupport::TempDir dir;
  const std::filesystem::path file = dir.path() / "photo.png";
  // As above, reading through this link fails with an input/output error.
  std::filesystem::create_symlink("/proc/self/mem", file);
  std::string error;
  ImagePtr image;
  EXPECT_NO_THROW(image = Image::fromFile(file, &error));
  EXPECT_FALSE(image);
  // Unlike the log line for a named picture, this message starts with the full path.
  EXPECT_EQ(error, file.string() + ": could not be read: Input/output error");
}

// A handler of its own hears of each broken picture, with the file and the reason, instead of
// the log.
TEST(ImageTest, AMissingPictureHandlerHearsOfBrokenPictures) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir.path() / "images");
  std::ofstream(dir.path() / "images" / "broken.png") << "not a picture";
  testsupport::ScopedEnv resources("CASTNOVA_RESOURCES", dir.str().c_str());
  std::vector<std::string> reported, lines;
  base::Log::setSink([&](const std::string& line) { lines.push_back(line); });
  // The previous handler is returned and restored at the end, so later tests see whatever was
  // installed before.
  auto previous = setMissingPictureHandler([&](const MissingPicture& picture) {
    reported.push_back(std::string(picture.name) + " " + picture.path.filename().string() + " " +
                       picture.reason);
  });
  EXPECT_FALSE(Image::named("missing"));
  EXPECT_FALSE(Image::named("broken", 3.0));
  // missing is reported under its @2x file name; broken at scale 3 has no variant for that scale
  // and is reported as broken.png.
  EXPECT_EQ(reported, (std::vector<std::string>{
                          "missing missing@2x.png missing",
                          "broken broken.png could not be decoded (unknown image format)"}));
  EXPECT_TRUE(lines.empty());
  setMissingPictureHandler(std::move(previous));
  base::Log::setSink(nullptr);
}

TEST(ImageTest, CapInsetsStretchOnlyTheMiddle) {
  // 3x3: red corners, blue edges, green middle.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      const bool cx = x == 1, cy = y == 1;
      const Color c = cx && cy     ? Color::greenColor()
                      : (cx || cy) ? Color::blueColor()
                                   : Color::redColor();
      rgba.insert(rgba.end(), {uint8_t(c.red8()), uint8_t(c.green8()), uint8_t(c.blue8()), 255});
    }
  // Insets of 1 on every side fix a one-pixel border; only the centre pixel stretches.
  ImagePtr tile = Image::fromRGBA(3, 3, rgba)->resizable({1, 1, 1, 1});
  ImagePtr out = ImageContext::draw({30, 20}, 1, [&](Canvas& c) {
    tile->drawInRect(c, {0, 0, 30, 20});
  });
  ASSERT_TRUE(out);
  EXPECT_EQ(out->pixelAt(0, 0), Color::redColor());
  EXPECT_EQ(out->pixelAt(29, 19), Color::redColor());
  EXPECT_EQ(out->pixelAt(15, 0), Color::blueColor());
  EXPECT_EQ(out->pixelAt(0, 10), Color::blueColor());
  EXPECT_EQ(out->pixelAt(15, 10), Color::greenColor());
  // (2,2) is already green, so each edge band stays one pixel wide after stretching to 30x20.
  EXPECT_EQ(out->pixelAt(2, 2), Color::greenColor());
}

TEST(ImageTest, ADoneContextHandsOverItsOwnPixelsAndDrawsNowhereAfter) {
  ImageContext context({4, 2}, 1);
  ASSERT_TRUE(context.isValid());
  context.canvas().setFillColor(Color::redColor());
  context.canvas().fillRect({0, 0, 2, 2});
  // takeImage hands the pixels over and leaves the context invalid, so makeImage and takeImage
  // later return null.
  ImagePtr taken = context.takeImage();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->pixelWidth(), 4);
  EXPECT_EQ(taken->pixelAt(1, 1), Color::redColor());
  EXPECT_TRUE(taken->pixelAt(3, 1).isClear());
  // What is drawn afterwards reaches neither the image nor a later one.
  context.canvas().setFillColor(Color::blueColor());
  context.canvas().fillRect({0, 0, 4, 2});
  // The blue fill must change nothing already handed over.
  EXPECT_EQ(taken->pixelAt(1, 1), Color::redColor());
  EXPECT_TRUE(taken->pixelAt(3, 1).isClear());
  EXPECT_FALSE(context.isValid());
  EXPECT_FALSE(context.makeImage());
  EXPECT_FALSE(context.takeImage());
}

TEST(ImageTest, ImageContextsAndComparison) {
  ImagePtr dot = ImageContext::draw({2, 2}, 3, [](Canvas& c) {
    c.setFillColor(Color::redColor());
    c.fillRect({0, 0, 1, 1});
  });
  ASSERT_TRUE(dot);
  // A 2x2 point context at scale 3 is 6 pixels wide, while colorAtPoint reads in points.
  EXPECT_EQ(dot->pixelWidth(), 6);
  EXPECT_EQ(dot->colorAtPoint({0.5, 0.5}), Color::redColor());
  EXPECT_TRUE(dot->colorAtPoint({1.5, 1.5}).isClear());
  ImagePtr opaque = ImageContext::draw(
      {2, 2}, 1, [](Canvas&) {}, true);
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(opaque->hasAlpha());
  EXPECT_EQ(opaque->pixelAt(1, 1), Color::blackColor());
  EXPECT_FALSE(ImageContext::draw({0, 10}, 2, [](Canvas&) {}));
  // A zero side or an absurdly large size makes draw return null.
  EXPECT_FALSE(ImageContext::draw({1e9, 1e9}, 2, [](Canvas&) {}));

  testsupport::TempDir dir;
  ImagePtr other = ImageContext::draw({2, 2}, 3, [](Canvas& c) {
    c.setFillColor(Color::redColor());
    c.fillRect({0, 0, 2, 1});
  });
  ImageCompare::Options options;
  options.diffPath = dir.path() / "diff.png";
  const ImageCompare::Result r = ImageCompare::compare(*other, *dot, options);
  EXPECT_FALSE(r);
  // dot paints 1x1 points, which is 9 pixels, and other paints 2x1 points, which is 18. They
  // differ in 9 of 36 pixels, a share of 0.25.
  EXPECT_EQ(r.differingPixels, 9);
  EXPECT_NEAR(r.differingShare, 0.25, 1e-9);
  // A failing comparison with diffPath set writes a difference picture there.
  EXPECT_TRUE(std::filesystem::exists(options.diffPath)) << r.message;
  options.maxDifferingShare = 0.3;
  // Raising the allowed share to 0.3, above 0.25, lets the same pair pass.
  EXPECT_TRUE(ImageCompare::compare(*other, *dot, options));

  const auto reference = dir.path() / "dot.png";
  ASSERT_TRUE(dot->writePNG(reference));
  EXPECT_TRUE(ImageCompare::compareWithFile(*dot, reference, {}));
  const ImageCompare::Result bad = ImageCompare::compareWithFile(*other, reference, {});
  EXPECT_FALSE(bad);
  // A failing file comparison names dot.actual.png in its message.
  EXPECT_NE(bad.message.find("dot.actual.png"), std::string::npos) << bad.message;
}

}  // namespace
}  // namespace gfx
