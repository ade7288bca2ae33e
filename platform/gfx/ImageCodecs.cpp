/*
 * Decodes PNG, JPEG and GIF bytes into premultiplied ARGB32 Cairo image surfaces, and encodes
 * surfaces back to PNG or JPEG. Each decoder checks the declared size against ImageDecodeLimits
 * before taking pixel memory. It then feeds straight-alpha RGBA rows, top to bottom, to a
 * RowGatherer, which either premultiplies them straight into the surface or averages them down to
 * a fitted size. libpng and libjpeg report errors by longjmp, so each of those decodes runs in a
 * separate function whose state sits in a struct the caller cleans up after the jump; giflib
 * reports through return codes instead. Failures set a readable reason through base::setError and
 * answer null or empty data.
 */
#include "platform/gfx/ImageCodecs.h"

#include <cairo.h>
#include <gif_lib.h>
#include <jerror.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/base/ErrorOut.h"

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace gfx {
namespace {

// Scales each colour by alpha/255, rounded to nearest, and packs the result as A,R,G,B from the
// high byte down. For example, r=200 at a=128 gives (25600+127)/255 = 100. Opaque pixels keep
// their colours, and a=0 makes every channel 0.
uint32_t premultiplied(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  auto mul = [a](uint8_t c) -> uint32_t { return (static_cast<uint32_t>(c) * a + 127) / 255; };
  return (static_cast<uint32_t>(a) << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

// The area is multiplied in 64 bits so that sides such as 50000x50000 cannot overflow int. With
// the default limits, 8192x8192 is 67,108,864 pixels, above maxPixels (64,000,000), so a picture
// at both side limits is still refused.
bool checkLimits(int width, int height, const ImageDecodeLimits& limits, std::string* error) {
  if (width <= 0 || height <= 0) {
    base::setError(error,
                   "image has no pixels: " + std::to_string(width) + "x" + std::to_string(height));
    return false;
  }
  if (width > limits.maxWidth || height > limits.maxHeight ||
      static_cast<int64_t>(width) * height > limits.maxPixels) {
    base::setError(error, "image too large: " + std::to_string(width) + "x" +
                              std::to_string(height) + " pixels (limit " +
                              std::to_string(limits.maxWidth) + "x" +
                              std::to_string(limits.maxHeight) + ", " +
                              std::to_string(limits.maxPixels) + " pixels)");
    return false;
  }
  return true;
}

}  // namespace

// Cairo answers an error surface rather than null when it cannot make one. That surface is
// destroyed here, so callers only need to test for null.
cairo_surface_t* ImageCodecs::newSurface(int width, int height) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// rowBytes lets the source rows carry padding, and the surface's stride may differ from width*4,
// so each row is addressed separately on both sides. The flush before writing and the mark_dirty
// after writing are what Cairo requires around direct access to a surface's memory.
cairo_surface_t* ImageCodecs::surfaceFromRGBA(int width,
                                              int height,
                                              const uint8_t* rgba,
                                              size_t rowBytes) {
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

// The inverse of premultiplied, rounded to nearest and capped at 255; out is R, G, B, A. For
// example, colour 100 at alpha 128 gives (25500+64)/128 = 199, so 200 comes back as 199 after a
// round trip. A fully clear pixel answers 0 for every channel.
void ImageCodecs::unpremultiply(uint32_t p, uint8_t out[4]) {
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

namespace {

// The pixel size of a w x h picture within maxSide x maxSide, its shape kept; the picture's own
// size when it fits or when maxSide is 0.
void fittedSize(int w, int h, int maxSide, int& fw, int& fh) {
  fw = w;
  fh = h;
  if (maxSide <= 0 || (w <= maxSide && h <= maxSide))
    return;
  // The smaller ratio decides, so both sides fit. For example, 6000x4000 into 1000 gives a factor
  // of 1/6 and a size of 1000x667. The clamp keeps a thin picture at least one pixel wide: 10000x3
  // into 100 would round its height to 0 and gets 1 instead.
  const double factor =
      std::min(static_cast<double>(maxSide) / w, static_cast<double>(maxSide) / h);
  fw = std::clamp(static_cast<int>(std::lround(w * factor)), 1, maxSide);
  fh = std::clamp(static_cast<int>(std::lround(h * factor)), 1, maxSide);
}

// Gathers the straight-alpha RGBA rows of a w x h picture, top to bottom, into a premultiplied
// ARGB32 surface of at most that size: each pixel of a smaller surface is the mean of the
// pixels it covers. Only the surface and one row of sums are held, never the whole picture,
// so a photo far larger than it is shown costs the memory of what is shown.
class RowGatherer {
 public:
  // When the output size equals the picture size, no tables are built, and an empty column_ is
  // what add() takes as the 1:1 path. Columns map by floor(x*outW/w): for w=5 and outW=2, the
  // columns go to 0,0,0,1,1, so perColumn_ is 3,2. If the surface cannot be made, the constructor
  // returns early and ok() is false.
  RowGatherer(int w, int h, int outW, int outH)
      : w_(w), h_(h), outW_(std::min(outW, w)), outH_(std::min(outH, h)) {
    surface_ = ImageCodecs::newSurface(outW_, outH_);
    if (!surface_)
      return;
    cairo_surface_flush(surface_);
    if (outW_ == w_ && outH_ == h_)
      return;
    column_.resize(static_cast<size_t>(w_));
    perColumn_.assign(static_cast<size_t>(outW_), 0);
    for (int x = 0; x < w_; ++x) {
      column_[static_cast<size_t>(x)] = static_cast<int>(static_cast<int64_t>(x) * outW_ / w_);
      ++perColumn_[static_cast<size_t>(column_[static_cast<size_t>(x)])];
    }
    sums_.assign(static_cast<size_t>(outW_) * 4, 0);
  }
  ~RowGatherer() {
    if (surface_)
      cairo_surface_destroy(surface_);
  }
  RowGatherer(const RowGatherer&) = delete;
  RowGatherer& operator=(const RowGatherer&) = delete;

  bool ok() const { return surface_ != nullptr; }

  // The next row, `w` pixels of R, G, B, A; rows beyond the picture's height are ignored.
  void add(const uint8_t* rgba) {
    // Nothing is gathered once the surface has failed or after h_ rows have arrived.
    if (!surface_ || row_ >= h_)
      return;
    if (column_.empty()) {
      auto* out = outRow(row_);
      for (int x = 0; x < w_; ++x, rgba += 4)
        out[x] = premultiplied(rgba[0], rgba[1], rgba[2], rgba[3]);
      ++row_;
      return;
    }
    // Rows map to output rows the same way columns do: for h=5 and outH=2, rows 0–2 go to 0 and
    // rows 3–4 go to 1. Because rows arrive in order, an output row is written out as soon as the
    // first row of the next one comes.
    const int outY = static_cast<int>(static_cast<int64_t>(row_) * outH_ / h_);
    if (outY != pendingY_)
      flush();
    pendingY_ = outY;
    for (int x = 0; x < w_; ++x, rgba += 4) {
      // Colours are weighted by alpha, so clear pixels add nothing to the mean colour. The sums
      // are 64-bit because columns times rows times 255*255 can exceed 32 bits for a large
      // reduction.
      uint64_t* sum = &sums_[static_cast<size_t>(column_[static_cast<size_t>(x)]) * 4];
      const uint32_t a = rgba[3];
      sum[0] += static_cast<uint64_t>(rgba[0]) * a;
      sum[1] += static_cast<uint64_t>(rgba[1]) * a;
      sum[2] += static_cast<uint64_t>(rgba[2]) * a;
      sum[3] += a;
    }
    ++pendingRows_;
    ++row_;
  }

  // The surface (the caller owns it), or null when it could not be made.
  cairo_surface_t* release() {
    if (!surface_)
      return nullptr;
    // The last output row is still pending, because add() cannot know which row is the last.
    flush();
    cairo_surface_mark_dirty(surface_);
    return std::exchange(surface_, nullptr);
  }

 private:
  uint32_t* outRow(int y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_) +
                                       static_cast<size_t>(y) *
                                           cairo_image_surface_get_stride(surface_));
  }
  void flush() {
    if (pendingRows_ == 0)
      return;
    // n is the number of picture pixels this output pixel covers. For example, 3 columns by 3 rows
    // gives n=9: nine opaque reds of 200 sum to 9*200*255, which divided by 9*255 is 200, with
    // alpha 255.
    uint32_t* out = outRow(pendingY_);
    for (int x = 0; x < outW_; ++x) {
      uint64_t* sum = &sums_[static_cast<size_t>(x) * 4];
      const uint64_t n = static_cast<uint64_t>(perColumn_[static_cast<size_t>(x)]) * pendingRows_;
      auto mean = [n](uint64_t total) { return static_cast<uint32_t>((total + n / 2) / n); };
      // Colours were summed times their alpha: the mean over 255 is the premultiplied value.
      auto colour = [n](uint64_t total) {
        return static_cast<uint32_t>((total + n * 255 / 2) / (n * 255));
      };
      out[x] =
          (mean(sum[3]) << 24) | (colour(sum[0]) << 16) | (colour(sum[1]) << 8) | colour(sum[2]);
      // The sums are cleared for the next output row; pendingRows_ is reset after the loop.
      sum[0] = sum[1] = sum[2] = sum[3] = 0;
    }
    pendingRows_ = 0;
  }

  int w_, h_, outW_, outH_;
  cairo_surface_t* surface_ = nullptr;
  // The index of the next picture row expected by add().
  int row_ = 0;
  std::vector<int> column_;     // the surface's column of each picture column; empty: 1:1
  std::vector<int> perColumn_;  // how many picture columns fall in each surface column
  std::vector<uint64_t> sums_;  // R*A, G*A, B*A and A of the row being gathered
  // pendingY_ is the output row the current sums belong to, and pendingRows_ is how many picture
  // rows have been summed into it since the last flush.
  int pendingY_ = 0;
  int pendingRows_ = 0;
};

// ---------------------------------------------------------------- PNG

struct PngState {
  // All decode state lives here rather than in runPngDecode's frame. After a longjmp, the caller
  // can still destroy the libpng structs, and the vectors and gatherer are released when this
  // struct goes out of scope.
  std::span<const uint8_t> data;
  size_t offset = 0;
  const ImageDecodeLimits* limits = nullptr;
  int maxSide = 0;
  std::string error;
  std::vector<uint8_t> rgba;
  std::vector<png_bytep> rows;
  std::unique_ptr<RowGatherer> gatherer;
  int width = 0, height = 0;
  bool hasAlpha = false;
  png_structp png = nullptr;
  png_infop info = nullptr;
};

// Keeps the first reason if one was already recorded, then jumps back to the setjmp in
// runPngDecode; libpng's error handler must not return.
void pngError(png_structp png, png_const_charp message) {
  auto* st = static_cast<PngState*>(png_get_error_ptr(png));
  if (st->error.empty())
    st->error = std::string("bad PNG data: ") + message;
  png_longjmp(png, 1);
}

// Warnings are dropped and do not stop the decode.
void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, size_t length) {
  auto* st = static_cast<PngState*>(png_get_io_ptr(png));
  // Compares the remaining bytes with the request by subtraction, so the check cannot overflow;
  // offset never passes data.size().
  if (st->data.size() - st->offset < length) {
    st->error = "truncated PNG data";
    png_longjmp(png, 1);
  }
  std::memcpy(out, st->data.data() + st->offset, length);
  st->offset += length;
}

// Only trivially destructible locals live here: libpng leaves by longjmp on errors.
bool runPngDecode(PngState* st) {
  // A non-zero return means a handler jumped back here; the reason is already in st->error or is
  // filled in by the caller.
  if (setjmp(png_jmpbuf(st->png)))
    return false;
  png_set_read_fn(st->png, st, pngRead);
  // Raises libpng's own width and height caps as far as they go, so size refusals come from
  // checkLimits with its readable reason.
  png_set_user_limits(st->png, 0x7fffffff, 0x7fffffff);
  png_read_info(st->png, st->info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(st->png, st->info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
  // The sides are cast to int only after they are known to be at most 0x7fffffff.
  if (w > 0x7fffffff || h > 0x7fffffff ||
      !checkLimits(static_cast<int>(w), static_cast<int>(h), *st->limits, &st->error))
    return false;
  st->width = static_cast<int>(w);
  st->height = static_cast<int>(h);
  // Recorded before the transforms below, because tRNS is turned into an alpha channel.
  st->hasAlpha =
      (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(st->png, st->info, PNG_INFO_tRNS);
  // Together these transforms turn every colour type and depth into 8-bit R, G, B, A, with 0xff
  // added as alpha where the picture has none; the rowbytes check below confirms the result.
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
  // More than one pass means Adam7 interlacing.
  const int passes = png_set_interlace_handling(st->png);
  png_read_update_info(st->png, st->info);
  // Any other layout is refused rather than read with the wrong stride.
  if (png_get_rowbytes(st->png, st->info) != static_cast<size_t>(st->width) * 4) {
    st->error = "unsupported PNG pixel layout";
    return false;
  }
  int outW = 0, outH = 0;
  fittedSize(st->width, st->height, st->maxSide, outW, outH);
  // The gatherer, and so the surface memory, comes only after the limits and layout have passed.
  st->gatherer = std::make_unique<RowGatherer>(st->width, st->height, outW, outH);
  if (!st->gatherer->ok()) {
    st->error = "out of memory";
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(st->width) * 4;
  // An interlaced picture holds width*height*4 bytes at once, even when maxSide shrinks the
  // output; a non-interlaced one reuses a single row buffer.
  if (passes > 1) {
    // An interlaced picture comes in passes over the whole of it.
    st->rgba.resize(rowBytes * st->height);
    st->rows.resize(st->height);
    for (int y = 0; y < st->height; ++y)
      st->rows[y] = st->rgba.data() + static_cast<size_t>(y) * rowBytes;
    png_read_image(st->png, st->rows.data());
    for (int y = 0; y < st->height; ++y)
      st->gatherer->add(st->rows[y]);
  } else {
    st->rgba.resize(rowBytes);
    for (int y = 0; y < st->height; ++y) {
      png_read_row(st->png, st->rgba.data(), nullptr);
      st->gatherer->add(st->rgba.data());
    }
  }
  // Reads the chunks after the image data; an error there still fails the decode.
  png_read_end(st->png, nullptr);
  return true;
}

}  // namespace

cairo_surface_t* ImageCodecs::decodePNG(std::span<const uint8_t> data,
                                        const ImageDecodeLimits& limits,
                                        std::string* error,
                                        bool* hasAlpha,
                                        int maxSide) {
  // The address of st is given to libpng as both the error pointer and the read pointer, so st
  // must outlive every libpng call.
  PngState st;
  st.data = data;
  st.limits = &limits;
  st.maxSide = maxSide;
  st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, pngError, pngWarning);
  if (!st.png) {
    base::setError(error, "out of memory");
    return nullptr;
  }
  st.info = png_create_info_struct(st.png);
  const bool ok = st.info && runPngDecode(&st);
  // Runs on success and after a jump alike; info may still be null if its creation failed.
  png_destroy_read_struct(&st.png, &st.info, nullptr);
  if (!ok) {
    base::setError(error, st.error.empty() ? "bad PNG data" : st.error);
    return nullptr;
  }
  *hasAlpha = st.hasAlpha;
  // Ownership of the surface passes to the caller.
  return st.gatherer->release();
}

namespace {

// ---------------------------------------------------------------- JPEG

struct JpegError {
  // mgr must stay the first member, because the handlers receive cinfo->err, which points at mgr,
  // and cast it back to the whole JpegError.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;
  bool tooManyScans;
};

// A progressive JPEG may repeat its scans (the decoder only warns), and each one walks the whole
// picture: a small file of many thousand scans keeps a decoder busy for minutes. Real pictures
// have about ten.
constexpr int kMaxJpegScans = 500;

// libjpeg calls this monitor as it works. Once the scan count passes the cap, it leaves through
// the same jump as an error, with tooManyScans set so the reason names the scans.
void jpegProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->is_decompressor && d->input_scan_number > kMaxJpegScans) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    e->tooManyScans = true;
    std::longjmp(e->jump, 1);
  }
}

// The message is formatted into the buffer before the jump, because libjpeg expects error_exit
// never to return.
void jpegErrorExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

// Replaces the default emitter, so warnings are not printed. Only the premature-end warning is
// recorded (level < 0 marks a warning).
void jpegEmit(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    reinterpret_cast<JpegError*>(cinfo->err)->truncated = true;
  }
}

// The caller allocates this on the heap, so cinfo, err and progress stay valid after a longjmp out
// of runJpegDecode.
struct JpegState {
  std::span<const uint8_t> data;
  const ImageDecodeLimits* limits = nullptr;
  int maxSide = 0;
  std::string error;
  std::vector<uint8_t> rgba;  // one row
  std::unique_ptr<RowGatherer> gatherer;
  int width = 0, height = 0;
  jpeg_decompress_struct cinfo;
  JpegError err;
  jpeg_progress_mgr progress;
};

bool runJpegDecode(JpegState* st) {
  jpeg_decompress_struct* cinfo = &st->cinfo;
  // The handlers are set before jpeg_create_decompress, so a failure during creation also jumps
  // back to the setjmp below.
  cinfo->err = jpeg_std_error(&st->err.mgr);
  st->err.mgr.error_exit = jpegErrorExit;
  st->err.mgr.emit_message = jpegEmit;
  st->err.truncated = false;
  st->err.tooManyScans = false;
  st->err.message[0] = 0;
  if (setjmp(st->err.jump)) {
    // Running out of data makes the reader see a fake end marker and fail later with a
    // confusing reason; the real cause is the missing data.
    st->error = st->err.tooManyScans
                    ? "bad JPEG data: more than " + std::to_string(kMaxJpegScans) + " scans"
                : st->err.truncated ? std::string("truncated JPEG data")
                                    : std::string("bad JPEG data: ") + st->err.message;
    return false;
  }
  jpeg_create_decompress(cinfo);
  st->progress.progress_monitor = jpegProgress;
  cinfo->progress = &st->progress;
  // Reads straight from the caller's span, so the data must stay alive until decoding ends.
  jpeg_mem_src(cinfo, st->data.data(), static_cast<unsigned long>(st->data.size()));
  jpeg_read_header(cinfo, TRUE);
  // Checked on the header's size, before any pixel memory is taken.
  if (!checkLimits(static_cast<int>(cinfo->image_width), static_cast<int>(cinfo->image_height),
                   *st->limits, &st->error))
    return false;
  // CMYK and YCCK sources come out as 4-component CMYK, and every other source is asked for RGB;
  // the component count is checked after start.
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  int outW = 0, outH = 0;
  fittedSize(static_cast<int>(cinfo->image_width), static_cast<int>(cinfo->image_height),
             st->maxSide, outW, outH);
  // The decoder itself scales by 1/2, 1/4 or 1/8, far cheaper than making every pixel; the
  // rest is gathered below.
  for (const unsigned denom : {8u, 4u, 2u}) {
    // Tries the largest reduction first and keeps the first one whose rounded-up size is still at
    // least the fitted size, so the gatherer only ever shrinks. For example, 6000x4000 fitted to
    // 1000x667: 1/8 gives 750x500, which is too small, and 1/4 gives 1500x1000, which is chosen.
    // With no reduction fitting, the scale stays 1/1.
    if ((cinfo->image_width + denom - 1) / denom >= static_cast<unsigned>(outW) &&
        (cinfo->image_height + denom - 1) / denom >= static_cast<unsigned>(outH)) {
      cinfo->scale_num = 1;
      cinfo->scale_denom = denom;
      break;
    }
  }
  jpeg_start_decompress(cinfo);
  // The scaled output size is what the gatherer takes as the picture size.
  st->width = static_cast<int>(cinfo->output_width);
  st->height = static_cast<int>(cinfo->output_height);
  const int comps = cinfo->output_components;
  if ((cmyk && comps != 4) || (!cmyk && comps != 3)) {
    st->error = "unsupported JPEG colour layout";
    return false;
  }
  st->gatherer = std::make_unique<RowGatherer>(st->width, st->height, outW, outH);
  if (!st->gatherer->ok()) {
    st->error = "out of memory";
    return false;
  }
  st->rgba.resize(static_cast<size_t>(st->width) * 4);
  // malloc'd rather than a vector so that decodeJPEG can free it through client_data after a jump;
  // client_data starts null from the memset.
  JSAMPROW row = static_cast<JSAMPROW>(std::malloc(static_cast<size_t>(st->width) * comps));
  if (!row) {
    st->error = "out of memory";
    return false;
  }
  // The row buffer is freed by the caller's cleanup through this slot if decoding jumps out.
  cinfo->client_data = row;
  while (cinfo->output_scanline < cinfo->output_height) {
    jpeg_read_scanlines(cinfo, &row, 1);
    uint8_t* out = st->rgba.data();
    for (int x = 0; x < st->width; ++x) {
      const uint8_t* p = row + x * comps;
      if (cmyk) {
        // Adobe writes CMYK inverted; this is the usual naive conversion.
        const int k = p[3];
        // Each channel is scaled by k/255; for example, p=200 with k=128 gives 100.
        out[x * 4 + 0] = static_cast<uint8_t>(p[0] * k / 255);
        out[x * 4 + 1] = static_cast<uint8_t>(p[1] * k / 255);
        out[x * 4 + 2] = static_cast<uint8_t>(p[2] * k / 255);
      } else {
        out[x * 4 + 0] = p[0];
        out[x * 4 + 1] = p[1];
        out[x * 4 + 2] = p[2];
      }
      // JPEG has no alpha, so every pixel is opaque.
      out[x * 4 + 3] = 255;
    }
    st->gatherer->add(out);
    // libjpeg fills missing data and only warns, so decoding stops at the first row read after the
    // data ran out.
    if (st->err.truncated) {
      st->error = "truncated JPEG data";
      return false;
    }
  }
  jpeg_finish_decompress(cinfo);
  // Finishing can also reach the end of the data.
  if (st->err.truncated) {
    st->error = "truncated JPEG data";
    return false;
  }
  return true;
}

}  // namespace

cairo_surface_t* ImageCodecs::decodeJPEG(std::span<const uint8_t> data,
                                         const ImageDecodeLimits& limits,
                                         std::string* error,
                                         int maxSide) {
  // Zeroed so that client_data is null when no row was allocated, which makes the free below
  // harmless on early failures.
  auto st = std::make_unique<JpegState>();
  st->data = data;
  st->limits = &limits;
  st->maxSide = maxSide;
  std::memset(&st->cinfo, 0, sizeof st->cinfo);
  const bool ok = runJpegDecode(st.get());
  // Cleanup runs on both paths, after a jump as well as after a normal return.
  std::free(st->cinfo.client_data);
  jpeg_destroy_decompress(&st->cinfo);
  if (!ok) {
    base::setError(error, st->error);
    return nullptr;
  }
  return st->gatherer->release();
}

namespace {

// ---------------------------------------------------------------- GIF

struct GifInput {
  std::span<const uint8_t> data;
  size_t offset = 0;
};

// At the end of the data, fewer bytes than asked are given (possibly 0); giflib then reports a
// read error, which gifError turns into "truncated".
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
  // Both codes come from running out of input.
  if (code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON)
    return "truncated GIF data";
  const char* text = GifErrorString(code);
  return std::string("bad GIF data: ") + (text ? text : "unknown error");
}

}  // namespace

cairo_surface_t* ImageCodecs::decodeGIF(std::span<const uint8_t> data,
                                        const ImageDecodeLimits& limits,
                                        std::string* error,
                                        int maxSide) {
  GifInput input{data, 0};
  int code = 0;
  // Failures here are reported through code, because no GifFileType exists to carry them.
  GifFileType* gif = DGifOpen(&input, gifRead, &code);
  if (!gif) {
    base::setError(error, gifError(code));
    return nullptr;
  }
  // Closes the GIF on every return from here on, including success.
  struct Closer {
    GifFileType* g;
    ~Closer() {
      int ignored = 0;
      DGifCloseFile(g, &ignored);
    }
  } closer{gif};

  // These are the logical screen's sides, which become the output canvas; each frame is checked
  // again below.
  const int width = gif->SWidth, height = gif->SHeight;
  if (!checkLimits(width, height, limits, error))
    return nullptr;
  // The index set by the last graphics control extension before the frame; -1 means no colour is
  // transparent.
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      base::setError(error, gifError(gif->Error));
      return nullptr;
    }
    if (type == TERMINATE_RECORD_TYPE) {
      base::setError(error, "GIF has no image");
      return nullptr;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int extCode = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &extCode, &ext) == GIF_ERROR) {
        base::setError(error, gifError(gif->Error));
        return nullptr;
      }
      // ext[0] is the block's length, and the graphics control block needs at least 4 bytes.
      if (extCode == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
          transparent = gcb.TransparentColor;
      }
      // Skips the extension's remaining sub-blocks until giflib answers null.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
          base::setError(error, gifError(gif->Error));
          return nullptr;
        }
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE)
      continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
      base::setError(error, gifError(gif->Error));
      return nullptr;
    }
    const GifImageDesc& desc = gif->Image;
    // A frame's local colour table takes precedence over the global one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map) {
      base::setError(error, "bad GIF data: no colour table");
      return nullptr;
    }
    const int fw = desc.Width, fh = desc.Height;
    if (!checkLimits(fw, fh, limits, error))
      return nullptr;
    // The whole frame's indexes are held at once; their count is bounded by the checkLimits above.
    std::vector<GifPixelType> indexes(static_cast<size_t>(fw) * fh);
    if (desc.Interlace) {
      // Interlaced rows are stored in four passes: every 8th row from 0, every 8th from 4, every
      // 4th from 2, then every 2nd from 1.
      static const int kOffsets[] = {0, 4, 2, 1}, kSteps[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kOffsets[pass]; y < fh; y += kSteps[pass])
          if (DGifGetLine(gif, indexes.data() + static_cast<size_t>(y) * fw, fw) == GIF_ERROR) {
            base::setError(error, gifError(gif->Error));
            return nullptr;
          }
    } else {
      for (int y = 0; y < fh; ++y)
        if (DGifGetLine(gif, indexes.data() + static_cast<size_t>(y) * fw, fw) == GIF_ERROR) {
          base::setError(error, gifError(gif->Error));
          return nullptr;
        }
    }
    int outW = 0, outH = 0;
    // Fitted to the canvas, not to the frame, since the canvas is what comes out.
    fittedSize(width, height, maxSide, outW, outH);
    RowGatherer gatherer(width, height, outW, outH);
    if (!gatherer.ok()) {
      base::setError(error, "out of memory");
      return nullptr;
    }
    // The canvas row by row: the frame over transparent pixels.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * 4);
    // The frame may be smaller than the canvas and offset on it. Canvas rows outside the frame
    // stay entirely clear, because the inner loop does not run for them.
    for (int cy = 0; cy < height; ++cy) {
      std::fill(rgba.begin(), rgba.end(), 0);
      const int y = cy - desc.Top;
      for (int x = 0; y >= 0 && y < fh && x < fw; ++x) {
        const int cx = desc.Left + x;
        if (cx < 0 || cx >= width)
          continue;
        const int index = indexes[static_cast<size_t>(y) * fw + x];
        // An index beyond the colour table is left clear, like the transparent one.
        if (index == transparent || index >= map->ColorCount)
          continue;
        const GifColorType& c = map->Colors[index];
        uint8_t* out = rgba.data() + static_cast<size_t>(cx) * 4;
        out[0] = c.Red;
        out[1] = c.Green;
        out[2] = c.Blue;
        out[3] = 255;
      }
      gatherer.add(rgba.data());
    }
    // Returns after the first image, so later frames are never read.
    return gatherer.release();
  }
}

namespace {

// ---------------------------------------------------------------- encoding

cairo_status_t appendToVector(void* closure, const unsigned char* data, unsigned int length) {
  // Cairo calls this once per chunk of encoded data, and the chunks are appended in order.
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::FILE*>(closure);
  // A short write answers a Cairo error status, which makes the PNG write report failure.
  return std::fwrite(data, 1, length, out) == length ? CAIRO_STATUS_SUCCESS
                                                     : CAIRO_STATUS_WRITE_ERROR;
}

struct JpegEncodeState {
  jpeg_compress_struct cinfo;
  JpegError err;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> row;
};

// Only error_exit is replaced; warnings keep libjpeg's default handling.
bool runJpegEncode(JpegEncodeState* st, cairo_surface_t* surface, int quality) {
  jpeg_compress_struct* cinfo = &st->cinfo;
  cinfo->err = jpeg_std_error(&st->err.mgr);
  st->err.mgr.error_exit = jpegErrorExit;
  if (setjmp(st->err.jump))
    return false;
  jpeg_create_compress(cinfo);
  // libjpeg allocates and grows the buffer itself and fills in buffer and size; encodeJPEG frees
  // it.
  jpeg_mem_dest(cinfo, &st->buffer, &st->size);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  cinfo->image_width = static_cast<JDIMENSION>(width);
  cinfo->image_height = static_cast<JDIMENSION>(height);
  // Three components are written, so the surface's alpha is dropped.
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

}  // namespace

std::vector<uint8_t> ImageCodecs::encodePNG(cairo_surface_t* surface) {
  std::vector<uint8_t> out;
  if (cairo_surface_write_to_png_stream(surface, appendToVector, &out) != CAIRO_STATUS_SUCCESS)
    return {};
  return out;
}

bool ImageCodecs::writePNG(cairo_surface_t* surface, const std::filesystem::path& path) {
  // The file is created or truncated before encoding starts, so it exists even when encoding
  // fails.
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out)
    return false;
  const bool encoded =
      cairo_surface_write_to_png_stream(surface, writeToFile, out) == CAIRO_STATUS_SUCCESS;
  // Checked as well, because buffered data may be written only when the file is closed.
  const bool closed = std::fclose(out) == 0;
  return encoded && closed;
}

std::vector<uint8_t> ImageCodecs::encodeJPEG(cairo_surface_t* surface, int quality) {
  auto st = std::make_unique<JpegEncodeState>();
  std::memset(&st->cinfo, 0, sizeof st->cinfo);
  // Quality is clamped to libjpeg's 1–100 range.
  const bool ok = runJpegEncode(st.get(), surface, std::clamp(quality, 1, 100));
  jpeg_destroy_compress(&st->cinfo);
  std::vector<uint8_t> out;
  // The encoded bytes are copied out before the libjpeg buffer is freed, which happens on both
  // paths.
  if (ok && st->buffer)
    out.assign(st->buffer, st->buffer + st->size);
  std::free(st->buffer);
  return out;
}

}  // namespace gfx
