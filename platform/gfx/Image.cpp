#include "platform/gfx/Image.h"

#include "platform/base/AppFolders.h"

#include <cairo.h>
#include <gif_lib.h>
#include <jerror.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/gfx/Canvas.h"

namespace gfx {
namespace {

void setError(std::string* error, std::string message) {
  if (error)
    *error = std::move(message);
}

uint32_t premultiplied(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  auto mul = [a](uint8_t c) -> uint32_t { return (static_cast<uint32_t>(c) * a + 127) / 255; };
  return (static_cast<uint32_t>(a) << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

// Straight-alpha components of one premultiplied ARGB32 pixel.
void unpremultiply(uint32_t p, uint8_t out[4]) {
  const uint32_t a = p >> 24;
  auto div = [a](uint32_t c) -> uint8_t {
    if (a == 0)
      return 0;
    return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
  };
  out[0] = div((p >> 16) & 0xff);
  out[1] = div((p >> 8) & 0xff);
  out[2] = div(p & 0xff);
  out[3] = static_cast<uint8_t>(a);
}

bool checkLimits(int width, int height, const ImageDecodeLimits& limits, std::string* error) {
  if (width <= 0 || height <= 0) {
    setError(error, "image has no pixels: " + std::to_string(width) + "x" + std::to_string(height));
    return false;
  }
  if (width > limits.maxWidth || height > limits.maxHeight ||
      static_cast<int64_t>(width) * height > limits.maxPixels) {
    setError(error, "image too large: " + std::to_string(width) + "x" + std::to_string(height) +
                        " pixels (limit " + std::to_string(limits.maxWidth) + "x" +
                        std::to_string(limits.maxHeight) + ", " + std::to_string(limits.maxPixels) +
                        " pixels)");
    return false;
  }
  return true;
}

cairo_surface_t* newSurface(int width, int height) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// Fills a new surface from straight-alpha RGBA rows.
cairo_surface_t* surfaceFromRGBA(int width, int height, const uint8_t* rgba, size_t rowBytes) {
  cairo_surface_t* s = newSurface(width, height);
  if (!s)
    return nullptr;
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rgba + static_cast<size_t>(y) * rowBytes;
    auto* dst = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x, src += 4)
      dst[x] = premultiplied(src[0], src[1], src[2], src[3]);
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// ---------------------------------------------------------------- PNG

struct PngState {
  std::span<const uint8_t> data;
  size_t offset = 0;
  const ImageDecodeLimits* limits = nullptr;
  std::string error;
  std::vector<uint8_t> rgba;
  std::vector<png_bytep> rows;
  int width = 0, height = 0;
  bool hasAlpha = false;
  png_structp png = nullptr;
  png_infop info = nullptr;
};

void pngError(png_structp png, png_const_charp message) {
  auto* st = static_cast<PngState*>(png_get_error_ptr(png));
  if (st->error.empty())
    st->error = std::string("bad PNG data: ") + message;
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, size_t length) {
  auto* st = static_cast<PngState*>(png_get_io_ptr(png));
  if (st->data.size() - st->offset < length) {
    st->error = "truncated PNG data";
    png_longjmp(png, 1);
  }
  std::memcpy(out, st->data.data() + st->offset, length);
  st->offset += length;
}

// Only trivially destructible locals live here: libpng leaves by longjmp on errors.
bool runPngDecode(PngState* st) {
  if (setjmp(png_jmpbuf(st->png)))
    return false;
  png_set_read_fn(st->png, st, pngRead);
  png_set_user_limits(st->png, 0x7fffffff, 0x7fffffff);
  png_read_info(st->png, st->info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(st->png, st->info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
  if (w > 0x7fffffff || h > 0x7fffffff ||
      !checkLimits(static_cast<int>(w), static_cast<int>(h), *st->limits, &st->error))
    return false;
  st->width = static_cast<int>(w);
  st->height = static_cast<int>(h);
  st->hasAlpha =
      (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(st->png, st->info, PNG_INFO_tRNS);
  if (colorType == PNG_COLOR_TYPE_PALETTE)
    png_set_palette_to_rgb(st->png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
    png_set_expand_gray_1_2_4_to_8(st->png);
  if (png_get_valid(st->png, st->info, PNG_INFO_tRNS))
    png_set_tRNS_to_alpha(st->png);
  if (depth == 16)
    png_set_strip_16(st->png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(st->png);
  png_set_filler(st->png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(st->png);
  png_read_update_info(st->png, st->info);
  if (png_get_rowbytes(st->png, st->info) != static_cast<size_t>(st->width) * 4) {
    st->error = "unsupported PNG pixel layout";
    return false;
  }
  st->rgba.resize(static_cast<size_t>(st->width) * st->height * 4);
  st->rows.resize(st->height);
  for (int y = 0; y < st->height; ++y)
    st->rows[y] = st->rgba.data() + static_cast<size_t>(y) * st->width * 4;
  png_read_image(st->png, st->rows.data());
  png_read_end(st->png, nullptr);
  return true;
}

cairo_surface_t* decodePNG(std::span<const uint8_t> data,
                           const ImageDecodeLimits& limits,
                           std::string* error,
                           bool* hasAlpha) {
  PngState st;
  st.data = data;
  st.limits = &limits;
  st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, pngError, pngWarning);
  if (!st.png) {
    setError(error, "out of memory");
    return nullptr;
  }
  st.info = png_create_info_struct(st.png);
  const bool ok = st.info && runPngDecode(&st);
  png_destroy_read_struct(&st.png, &st.info, nullptr);
  if (!ok) {
    setError(error, st.error.empty() ? "bad PNG data" : st.error);
    return nullptr;
  }
  *hasAlpha = st.hasAlpha;
  cairo_surface_t* s =
      surfaceFromRGBA(st.width, st.height, st.rgba.data(), static_cast<size_t>(st.width) * 4);
  if (!s)
    setError(error, "out of memory");
  return s;
}

// ---------------------------------------------------------------- JPEG

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;
};

void jpegErrorExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

void jpegEmit(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    reinterpret_cast<JpegError*>(cinfo->err)->truncated = true;
  }
}

struct JpegState {
  std::span<const uint8_t> data;
  const ImageDecodeLimits* limits = nullptr;
  std::string error;
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  jpeg_decompress_struct cinfo;
  JpegError err;
};

bool runJpegDecode(JpegState* st) {
  jpeg_decompress_struct* cinfo = &st->cinfo;
  cinfo->err = jpeg_std_error(&st->err.mgr);
  st->err.mgr.error_exit = jpegErrorExit;
  st->err.mgr.emit_message = jpegEmit;
  st->err.truncated = false;
  st->err.message[0] = 0;
  if (setjmp(st->err.jump)) {
    // Running out of data makes the reader see a fake end marker and fail later with a
    // confusing reason; the real cause is the missing data.
    st->error = st->err.truncated ? std::string("truncated JPEG data")
                                  : std::string("bad JPEG data: ") + st->err.message;
    return false;
  }
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, st->data.data(), static_cast<unsigned long>(st->data.size()));
  jpeg_read_header(cinfo, TRUE);
  if (!checkLimits(static_cast<int>(cinfo->image_width), static_cast<int>(cinfo->image_height),
                   *st->limits, &st->error))
    return false;
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(cinfo);
  st->width = static_cast<int>(cinfo->output_width);
  st->height = static_cast<int>(cinfo->output_height);
  const int comps = cinfo->output_components;
  if ((cmyk && comps != 4) || (!cmyk && comps != 3)) {
    st->error = "unsupported JPEG colour layout";
    return false;
  }
  st->rgba.resize(static_cast<size_t>(st->width) * st->height * 4);
  JSAMPROW row = static_cast<JSAMPROW>(std::malloc(static_cast<size_t>(st->width) * comps));
  if (!row) {
    st->error = "out of memory";
    return false;
  }
  // The row buffer is freed by the caller's cleanup through this slot if decoding jumps out.
  cinfo->client_data = row;
  while (cinfo->output_scanline < cinfo->output_height) {
    const int y = static_cast<int>(cinfo->output_scanline);
    jpeg_read_scanlines(cinfo, &row, 1);
    uint8_t* out = st->rgba.data() + static_cast<size_t>(y) * st->width * 4;
    for (int x = 0; x < st->width; ++x) {
      const uint8_t* p = row + x * comps;
      if (cmyk) {
        // Adobe writes CMYK inverted; this is the usual naive conversion.
        const int k = p[3];
        out[x * 4 + 0] = static_cast<uint8_t>(p[0] * k / 255);
        out[x * 4 + 1] = static_cast<uint8_t>(p[1] * k / 255);
        out[x * 4 + 2] = static_cast<uint8_t>(p[2] * k / 255);
      } else {
        out[x * 4 + 0] = p[0];
        out[x * 4 + 1] = p[1];
        out[x * 4 + 2] = p[2];
      }
      out[x * 4 + 3] = 255;
    }
    if (st->err.truncated) {
      st->error = "truncated JPEG data";
      return false;
    }
  }
  jpeg_finish_decompress(cinfo);
  if (st->err.truncated) {
    st->error = "truncated JPEG data";
    return false;
  }
  return true;
}

cairo_surface_t* decodeJPEG(std::span<const uint8_t> data,
                            const ImageDecodeLimits& limits,
                            std::string* error) {
  auto st = std::make_unique<JpegState>();
  st->data = data;
  st->limits = &limits;
  std::memset(&st->cinfo, 0, sizeof st->cinfo);
  const bool ok = runJpegDecode(st.get());
  std::free(st->cinfo.client_data);
  jpeg_destroy_decompress(&st->cinfo);
  if (!ok) {
    setError(error, st->error);
    return nullptr;
  }
  cairo_surface_t* s =
      surfaceFromRGBA(st->width, st->height, st->rgba.data(), static_cast<size_t>(st->width) * 4);
  if (!s)
    setError(error, "out of memory");
  return s;
}

// ---------------------------------------------------------------- GIF

struct GifInput {
  std::span<const uint8_t> data;
  size_t offset = 0;
};

int gifRead(GifFileType* gif, GifByteType* out, int length) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  if (length <= 0)
    return 0;
  const size_t n = std::min(static_cast<size_t>(length), in->data.size() - in->offset);
  std::memcpy(out, in->data.data() + in->offset, n);
  in->offset += n;
  return static_cast<int>(n);
}

std::string gifError(int code) {
  if (code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON)
    return "truncated GIF data";
  const char* text = GifErrorString(code);
  return std::string("bad GIF data: ") + (text ? text : "unknown error");
}

cairo_surface_t* decodeGIF(std::span<const uint8_t> data,
                           const ImageDecodeLimits& limits,
                           std::string* error) {
  GifInput input{data, 0};
  int code = 0;
  GifFileType* gif = DGifOpen(&input, gifRead, &code);
  if (!gif) {
    setError(error, gifError(code));
    return nullptr;
  }
  struct Closer {
    GifFileType* g;
    ~Closer() {
      int ignored = 0;
      DGifCloseFile(g, &ignored);
    }
  } closer{gif};

  const int width = gif->SWidth, height = gif->SHeight;
  if (!checkLimits(width, height, limits, error))
    return nullptr;
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      setError(error, gifError(gif->Error));
      return nullptr;
    }
    if (type == TERMINATE_RECORD_TYPE) {
      setError(error, "GIF has no image");
      return nullptr;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int extCode = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &extCode, &ext) == GIF_ERROR) {
        setError(error, gifError(gif->Error));
        return nullptr;
      }
      if (extCode == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
          transparent = gcb.TransparentColor;
      }
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
          setError(error, gifError(gif->Error));
          return nullptr;
        }
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE)
      continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
      setError(error, gifError(gif->Error));
      return nullptr;
    }
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map) {
      setError(error, "bad GIF data: no colour table");
      return nullptr;
    }
    const int fw = desc.Width, fh = desc.Height;
    if (!checkLimits(fw, fh, limits, error))
      return nullptr;
    std::vector<GifPixelType> indexes(static_cast<size_t>(fw) * fh);
    if (desc.Interlace) {
      static const int kOffsets[] = {0, 4, 2, 1}, kSteps[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kOffsets[pass]; y < fh; y += kSteps[pass])
          if (DGifGetLine(gif, indexes.data() + static_cast<size_t>(y) * fw, fw) == GIF_ERROR) {
            setError(error, gifError(gif->Error));
            return nullptr;
          }
    } else {
      for (int y = 0; y < fh; ++y)
        if (DGifGetLine(gif, indexes.data() + static_cast<size_t>(y) * fw, fw) == GIF_ERROR) {
          setError(error, gifError(gif->Error));
          return nullptr;
        }
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < fh; ++y) {
      const int cy = desc.Top + y;
      if (cy < 0 || cy >= height)
        continue;
      for (int x = 0; x < fw; ++x) {
        const int cx = desc.Left + x;
        if (cx < 0 || cx >= width)
          continue;
        const int index = indexes[static_cast<size_t>(y) * fw + x];
        if (index == transparent || index >= map->ColorCount)
          continue;
        const GifColorType& c = map->Colors[index];
        uint8_t* out = rgba.data() + (static_cast<size_t>(cy) * width + cx) * 4;
        out[0] = c.Red;
        out[1] = c.Green;
        out[2] = c.Blue;
        out[3] = 255;
      }
    }
    cairo_surface_t* s =
        surfaceFromRGBA(width, height, rgba.data(), static_cast<size_t>(width) * 4);
    if (!s)
      setError(error, "out of memory");
    return s;
  }
}

// ---------------------------------------------------------------- encoding

cairo_status_t appendToVector(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

struct JpegEncodeState {
  jpeg_compress_struct cinfo;
  JpegError err;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> row;
};

bool runJpegEncode(JpegEncodeState* st, cairo_surface_t* surface, int quality) {
  jpeg_compress_struct* cinfo = &st->cinfo;
  cinfo->err = jpeg_std_error(&st->err.mgr);
  st->err.mgr.error_exit = jpegErrorExit;
  if (setjmp(st->err.jump))
    return false;
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, &st->buffer, &st->size);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  cinfo->image_width = static_cast<JDIMENSION>(width);
  cinfo->image_height = static_cast<JDIMENSION>(height);
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  st->row.resize(static_cast<size_t>(width) * 3);
  while (cinfo->next_scanline < cinfo->image_height) {
    const auto* src = reinterpret_cast<const uint32_t*>(data + cinfo->next_scanline * stride);
    for (int x = 0; x < width; ++x) {
      // Premultiplied colour is the colour over black.
      st->row[x * 3 + 0] = static_cast<uint8_t>((src[x] >> 16) & 0xff);
      st->row[x * 3 + 1] = static_cast<uint8_t>((src[x] >> 8) & 0xff);
      st->row[x * 3 + 2] = static_cast<uint8_t>(src[x] & 0xff);
    }
    JSAMPROW row = st->row.data();
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

bool readFile(const std::filesystem::path& path,
              size_t maxBytes,
              std::vector<uint8_t>& out,
              std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    setError(error, "no such image file: " + path.string());
    return false;
  }
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    setError(error, "cannot read " + path.string() + ": " + ec.message());
    return false;
  }
  if (size > maxBytes) {
    setError(error, "image file too large: " + std::to_string(size) + " bytes");
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    setError(error, "cannot read " + path.string());
    return false;
  }
  return true;
}

bool plainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  if (name.find_first_of("/\\") != std::string_view::npos)
    return false;
  if (name.find('\0') != std::string_view::npos)
    return false;
  if (name.find("..") != std::string_view::npos)
    return false;
  return true;
}

}  // namespace

Image::Image(Private, cairo_surface_t* surface, double scale, EdgeInsets capInsets, bool hasAlpha)
    : surface_(surface),
      scale_(scale > 0 && std::isfinite(scale) ? scale : 1.0),
      capInsets_(capInsets),
      hasAlpha_(hasAlpha) {}

Image::~Image() {
  cairo_surface_destroy(surface_);
}

ImageFormat Image::sniffFormat(std::span<const uint8_t> d) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  if (d.size() >= 8 && std::memcmp(d.data(), kPng, 8) == 0)
    return ImageFormat::PNG;
  if (d.size() >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff)
    return ImageFormat::JPEG;
  if (d.size() >= 6 &&
      (std::memcmp(d.data(), "GIF87a", 6) == 0 || std::memcmp(d.data(), "GIF89a", 6) == 0))
    return ImageFormat::GIF;
  return ImageFormat::Unknown;
}

double Image::scaleFromFileName(std::string_view stem) {
  if (stem.size() >= 3 && stem.substr(stem.size() - 3) == "@3x")
    return 3;
  if (stem.size() >= 3 && stem.substr(stem.size() - 3) == "@2x")
    return 2;
  return 1;
}

ImagePtr Image::decode(std::span<const uint8_t> data,
                       double scale,
                       std::string* error,
                       const ImageDecodeLimits& limits) {
  if (data.empty()) {
    setError(error, "no image data");
    return nullptr;
  }
  if (data.size() > limits.maxBytes) {
    setError(error, "image data too large: " + std::to_string(data.size()) + " bytes");
    return nullptr;
  }
  cairo_surface_t* s = nullptr;
  bool hasAlpha = true;
  switch (sniffFormat(data)) {
    case ImageFormat::PNG:
      s = decodePNG(data, limits, error, &hasAlpha);
      break;
    case ImageFormat::JPEG:
      s = decodeJPEG(data, limits, error);
      hasAlpha = false;
      break;
    case ImageFormat::GIF:
      s = decodeGIF(data, limits, error);
      break;
    case ImageFormat::Unknown:
      setError(error, "unknown image format");
      return nullptr;
  }
  if (!s)
    return nullptr;
  return std::make_shared<Image>(Private{}, s, scale, EdgeInsets{}, hasAlpha);
}

ImagePtr Image::fromFile(const std::filesystem::path& path,
                         std::string* error,
                         const ImageDecodeLimits& limits) {
  std::vector<uint8_t> bytes;
  if (!readFile(path, limits.maxBytes, bytes, error))
    return nullptr;
  std::string why;
  ImagePtr image = decode(bytes, scaleFromFileName(path.stem().string()), &why, limits);
  if (!image)
    setError(error, path.filename().string() + ": " + why);
  return image;
}

std::filesystem::path Image::resourcesDirectory() {
  return base::AppFolders::resources();
}

namespace {

ImagePtr findNamed(std::string_view name, double preferredScale) {
  std::string stem(name);
  std::vector<std::string> exts = {".png", ".jpg", ".jpeg", ".gif"};
  const std::filesystem::path given(stem);
  const std::string givenExt = given.extension().string();
  for (const std::string& e : exts) {
    if (givenExt == e) {
      exts = {e};
      stem = given.stem().string();
      break;
    }
  }
  std::vector<std::string> suffixes;
  if (Image::scaleFromFileName(stem) != 1) {
    suffixes = {""};
  } else if (preferredScale >= 3) {
    suffixes = {"@3x", "@2x", ""};
  } else if (preferredScale >= 2) {
    suffixes = {"@2x", "@3x", ""};
  } else {
    suffixes = {"", "@2x", "@3x"};
  }
  const std::filesystem::path root = Image::resourcesDirectory();
  for (const std::filesystem::path& dir : {root / "images", root}) {
    for (const std::string& suffix : suffixes) {
      for (const std::string& ext : exts) {
        const std::filesystem::path candidate = dir / (stem + suffix + ext);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(candidate, ec))
          continue;
        if (ImagePtr image = Image::fromFile(candidate))
          return image;
      }
    }
  }
  return nullptr;
}

std::mutex& namedMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, ImagePtr>& namedCache() {
  static std::map<std::string, ImagePtr> cache;
  return cache;
}

}  // namespace

ImagePtr Image::named(std::string_view name, double preferredScale) {
  if (!plainName(name))
    return nullptr;
  const std::string key = resourcesDirectory().string() + '\n' + std::string(name) + '\n' +
                          std::to_string(preferredScale);
  {
    std::lock_guard<std::mutex> lock(namedMutex());
    if (auto it = namedCache().find(key); it != namedCache().end())
      return it->second;
  }
  ImagePtr image = findNamed(name, preferredScale);
  if (image) {
    std::lock_guard<std::mutex> lock(namedMutex());
    if (namedCache().size() >= 256)
      namedCache().clear();
    namedCache().emplace(key, image);
  }
  return image;
}

void Image::purgeNamedCache() {
  std::lock_guard<std::mutex> lock(namedMutex());
  namedCache().clear();
}

ImagePtr Image::fromRGBA(int pixelWidth,
                         int pixelHeight,
                         std::span<const uint8_t> rgba,
                         double scale) {
  if (pixelWidth <= 0 || pixelHeight <= 0 ||
      rgba.size() < static_cast<size_t>(pixelWidth) * pixelHeight * 4)
    return nullptr;
  cairo_surface_t* s =
      surfaceFromRGBA(pixelWidth, pixelHeight, rgba.data(), static_cast<size_t>(pixelWidth) * 4);
  if (!s)
    return nullptr;
  return std::make_shared<Image>(Private{}, s, scale, EdgeInsets{}, true);
}

ImagePtr Image::filled(Color color, Size size, double scale) {
  if (!(scale > 0) || !std::isfinite(scale))
    scale = 1;
  const double pw = std::ceil(size.width * scale - 1e-9),
               ph = std::ceil(size.height * scale - 1e-9);
  if (!(pw >= 1 && ph >= 1 && pw <= 32767 && ph <= 32767))
    return nullptr;
  const int w = static_cast<int>(pw), h = static_cast<int>(ph);
  cairo_surface_t* s = newSurface(w, h);
  if (!s)
    return nullptr;
  cairo_t* cr = cairo_create(s);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha());
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return std::make_shared<Image>(Private{}, s, scale, EdgeInsets{}, !color.isOpaque());
}

ImagePtr Image::fromSurface(cairo_surface_t* surface, double scale, bool hasAlpha) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    return nullptr;
  cairo_surface_flush(surface);
  return std::make_shared<Image>(Private{}, cairo_surface_reference(surface), scale, EdgeInsets{},
                                 hasAlpha);
}

Size Image::size() const {
  return {pixelWidth() / scale_, pixelHeight() / scale_};
}

int Image::pixelWidth() const {
  return cairo_image_surface_get_width(surface_);
}

int Image::pixelHeight() const {
  return cairo_image_surface_get_height(surface_);
}

bool Image::isResizable() const {
  return !(capInsets_ == EdgeInsets{});
}

ImagePtr Image::resizable(const EdgeInsets& capInsets) const {
  EdgeInsets e = capInsets;
  const Size s = size();
  e.top = std::clamp(e.top, 0.0, s.height);
  e.bottom = std::clamp(e.bottom, 0.0, s.height - e.top);
  e.left = std::clamp(e.left, 0.0, s.width);
  e.right = std::clamp(e.right, 0.0, s.width - e.left);
  return std::make_shared<Image>(Private{}, cairo_surface_reference(surface_), scale_, e,
                                 hasAlpha_);
}

ImagePtr Image::withScale(double scale) const {
  if (scale <= 0)
    scale = 1;
  const double factor = scale_ / scale;
  const EdgeInsets e{capInsets_.top * factor, capInsets_.left * factor, capInsets_.bottom * factor,
                     capInsets_.right * factor};
  return std::make_shared<Image>(Private{}, cairo_surface_reference(surface_), scale, e, hasAlpha_);
}

Color Image::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight())
    return Color::clearColor();
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  const uint32_t p = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
  uint8_t c[4];
  unpremultiply(p, c);
  return Color::rgba8(c[0], c[1], c[2], c[3]);
}

Color Image::colorAtPoint(Point p) const {
  return pixelAt(static_cast<int>(std::floor(p.x * scale_)),
                 static_cast<int>(std::floor(p.y * scale_)));
}

std::vector<uint8_t> Image::rgbaPixels() const {
  const int w = pixelWidth(), h = pixelHeight();
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x)
      unpremultiply(row[x], out.data() + (static_cast<size_t>(y) * w + x) * 4);
  }
  return out;
}

std::vector<uint8_t> Image::encodePNG() const {
  std::vector<uint8_t> out;
  if (cairo_surface_write_to_png_stream(surface_, appendToVector, &out) != CAIRO_STATUS_SUCCESS)
    return {};
  return out;
}

std::vector<uint8_t> Image::encodeJPEG(double quality) const {
  const int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
  auto st = std::make_unique<JpegEncodeState>();
  std::memset(&st->cinfo, 0, sizeof st->cinfo);
  const bool ok = runJpegEncode(st.get(), surface_, q);
  jpeg_destroy_compress(&st->cinfo);
  std::vector<uint8_t> out;
  if (ok && st->buffer)
    out.assign(st->buffer, st->buffer + st->size);
  std::free(st->buffer);
  return out;
}

bool Image::writePNG(const std::filesystem::path& path) const {
  const std::vector<uint8_t> bytes = encodePNG();
  if (bytes.empty())
    return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

void Image::drawInRect(Canvas& canvas, const Rect& rect) const {
  canvas.drawImage(*this, rect);
}

void Image::drawInRect(Canvas& canvas, const Rect& rect, BlendMode mode, double alpha) const {
  canvas.save();
  canvas.setBlendMode(mode);
  canvas.setAlpha(canvas.alpha() * alpha);
  canvas.drawImage(*this, rect);
  canvas.restore();
}

void Image::drawAtPoint(Canvas& canvas, Point p) const {
  canvas.drawImage(*this, p);
}

}  // namespace gfx
