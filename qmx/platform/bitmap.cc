/*
 * Keeps a bitmap as a row-major surface of 0x00BBGGRR pixels and converts it two ways: to an 8-bit
 * RGB PNG file, and to and from a bottom-up 32-bit device-independent form. SetSize and Assign
 * change the surface that the bitmap's canvas draws on. SaveToPng builds a top-down RGB copy and
 * passes it to WritePng through a PngJob, writing into a temporary file that only a successful
 * Commit puts in place. GetDIB emits the header and rows that StretchDIBits reads back, and
 * TDIBBuffer counts live buffers in one process-wide atomic.
 */
#include "qmx/platform/bitmap.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "qmx/platform/file_ops.h"
#include "qmx/platform/path_mapper.h"
#include "qmx/platform/screen.h"

namespace qmx {

namespace {

constexpr std::uint32_t kHeaderSize = 40;

// Raised by every TDIBBuffer constructor and lowered by every destructor; atomic so buffers on
// different threads keep the count exact.
std::atomic<std::int64_t> liveDIBBuffers{0};

// Little-endian writes and reads: byte `at` holds the lowest eight bits.
void Put16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint32_t v = 0;
  // Walks from the highest byte down, so b[at] ends up in the lowest bits.
  for (int i = 3; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

std::uint16_t Get16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

String OsReason(int err) { return FromUtf8(std::strerror(err)); }

// What the PNG writer needs; one struct so that nothing the writer reads
// after an error changes between setjmp and longjmp.
struct PngJob {
  std::FILE* file;
  const std::uint8_t* rgb;  // rows of width * 3 bytes, top row first
  png_uint_32 width;
  png_uint_32 height;
  png_uint_32 pixelsPerMeter;
  char message[200];
};

// libpng's error callback: keeps the text in the job, then jumps back to the setjmp in WritePng,
// so it never returns.
void PngError(png_structp png, png_const_charp text) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", text);
  png_longjmp(png, 1);
}

// Warnings are dropped; only errors fail the write.
void PngWarning(png_structp, png_const_charp) {}

// Writes an 8-bit RGB PNG with its resolution (a pHYs chunk in pixels per
// meter). False, with the reason in job.message, when libpng fails.
bool WritePng(PngJob& job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, &PngError, &PngWarning);
  if (png == nullptr) {
    std::snprintf(job.message, sizeof job.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // Both a failed info allocation and a later longjmp from PngError land here; after a longjmp
  // PngError has already filled the message.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    if (info == nullptr) std::snprintf(job.message, sizeof job.message, "out of memory");
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, job.file);
  png_set_IHDR(png, info, job.width, job.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);  // the pixels are sRGB values
  png_set_pHYs(png, info, job.pixelsPerMeter, job.pixelsPerMeter, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < job.height; ++y) {
    // Row y starts y * width * 3 bytes into the top-down buffer.
    png_write_row(png, job.rgb + static_cast<std::size_t>(y) * job.width * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// The canvas keeps the address of FSurface, so it relies on FSurface being built first, as its
// earlier declaration ensures.
TBitmap::TBitmap() : FCanvas(std::make_unique<TCanvas>(&FSurface)), FPixelsPerInch(Screen().PixelsPerInch()) {}

void TBitmap::SetPixelsPerInch(Integer value) {
  if (value >= 1) FPixelsPerInch = value;
}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(Integer width, Integer height) {
  width = std::max<Integer>(width, 0);
  height = std::max<Integer>(height, 0);
  // An unchanged size returns before anything is reallocated, keeping every pixel.
  if (width == FSurface.Width && height == FSurface.Height) return;
  // The check runs before any allocation, so a throw leaves the bitmap as it was; the 64-bit
  // product cannot overflow. 40000 x 40000 passes the side limit but is 1.6e9 pixels, above
  // kMaxPixels (2^28).
  if (width > kMaxSide || height > kMaxSide || static_cast<std::int64_t>(width) * height > kMaxPixels) {
    throw EOutOfResources(u"Out of resources: a bitmap of " + FromUtf8(std::to_string(width)) + u" x " +
                          FromUtf8(std::to_string(height)) + u" pixels is too large");
  }
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                    0x00FFFFFFu);
  // Only the overlap is copied, row by row, because the old and new row strides differ. From 3 x 2
  // to 4 x 3: old row 1 (indices 3-5) lands at new indices 4-6, and the rest stays white.
  const Integer keepW = std::min(width, FSurface.Width);
  const Integer keepH = std::min(height, FSurface.Height);
  for (Integer y = 0; y < keepH; ++y) {
    const auto from = FSurface.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * FSurface.Width;
    std::copy(from, from + keepW, pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
  }
  FSurface.Pixels = std::move(pixels);
  FSurface.Width = width;
  FSurface.Height = height;
}

void TBitmap::Assign(const TPersistent& source) {
  // A source that is not a TBitmap goes to the base class.
  const auto* other = dynamic_cast<const TBitmap*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // The surface is replaced in place, so this bitmap's canvas, which points at FSurface, keeps
  // drawing on the new pixels.
  if (other == this) return;
  FSurface.Pixels = other->FSurface.Pixels;
  FSurface.Width = other->FSurface.Width;
  FSurface.Height = other->FSurface.Height;
  FPixelsPerInch = other->FPixelsPerInch;
}

void TBitmap::SaveToPng(StringView fileName) const {
  if (FSurface.Width == 0 || FSurface.Height == 0) {
    throw EInvalidGraphicOperation("Cannot save an empty bitmap as PNG");
  }
  const String name(fileName);
  // Splits each 0x00BBGGRR pixel into R, G, B bytes, with red coming from the lowest byte.
  std::vector<std::uint8_t> rgb(FSurface.Pixels.size() * 3);
  for (std::size_t i = 0; i < FSurface.Pixels.size(); ++i) {
    const std::uint32_t p = FSurface.Pixels[i];
    rgb[3 * i] = static_cast<std::uint8_t>(p);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(p >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(p >> 16);
  }
  // The picture goes to a temporary file beside the old one, which one
  // rename replaces, so a failed save leaves the old picture whole (a device
  // such as /dev/full is written in place).
  std::optional<TFileReplacement> replacement;
  try {
    // An EInOutError from setting up the replacement is reported as EFCreateError.
    replacement.emplace(fileName);
  } catch (const EInOutError& e) {
    throw EFCreateError(e.Message());
  }
  const std::string host = HostPathOf(replacement->TemporaryName());
  std::FILE* f = std::fopen(host.c_str(), "wb");
  if (!f) throw EFCreateError(u"Cannot create file \"" + name + u"\". " + OsReason(errno));
  PngJob job{};
  job.file = f;
  job.rgb = rgb.data();
  job.width = static_cast<png_uint_32>(FSurface.Width);
  job.height = static_cast<png_uint_32>(FSurface.Height);
  // 0.0254 m to the inch, to the nearest pixel per meter (96 ppi: 3780).
  job.pixelsPerMeter = static_cast<png_uint_32>((static_cast<std::int64_t>(FPixelsPerInch) * 10000 + 127) / 254);
  const bool written = WritePng(job);
  // Copied out of the job before the file is closed and any exception is built.
  const String pngReason = written ? String() : FromUtf8(job.message);
  bool flushed = std::fflush(f) == 0;
  // errno is taken right after fflush because fclose may overwrite it; the fclose error is used
  // only when the flush itself succeeded.
  int err = errno;
  const bool closed = std::fclose(f) == 0;
  if (!closed && flushed) err = errno;
  // A failure leaves the temporary file to the replacement, which removes it.
  if (!written || !flushed || !closed)
    throw EWriteError(u"Cannot write file \"" + name + u"\". " + (written ? OsReason(err) : pngReason));
  try {
    replacement->Commit();  // syncs, renames, syncs the folder
  } catch (const EInOutError& e) {
    throw EWriteError(e.Message());
  }
}

void GetDIBSizes(const TBitmap& bitmap, std::uint32_t& infoHeaderSize, std::uint32_t& imageSize) {
  infoHeaderSize = kHeaderSize;
  // SetSize keeps the pixel count at or below 2^28, so times 4 this stays within 32 bits (at most
  // 2^30).
  imageSize = static_cast<std::uint32_t>(bitmap.Width()) * static_cast<std::uint32_t>(bitmap.Height()) * 4u;
}

bool GetDIB(const TBitmap& bitmap, std::span<std::uint8_t> info, std::span<std::uint8_t> bits) {
  std::uint32_t infoSize = 0, imageSize = 0;
  GetDIBSizes(bitmap, infoSize, imageSize);
  if (info.size() < infoSize || bits.size() < imageSize) return false;
  // Zeroing first leaves offsets 24 to 39 (resolution and palette counts) at 0.
  std::fill(info.begin(), info.begin() + infoSize, std::uint8_t{0});
  Put32(info, 0, kHeaderSize);
  Put32(info, 4, static_cast<std::uint32_t>(bitmap.Width()));
  Put32(info, 8, static_cast<std::uint32_t>(bitmap.Height()));
  Put16(info, 12, 1);
  Put16(info, 14, 32);
  Put32(info, 16, 0);
  Put32(info, 20, imageSize);
  const Integer w = bitmap.Width(), h = bitmap.Height();
  const auto& px = bitmap.Pixels();
  std::size_t at = 0;
  // The last surface row comes first; a height of 0 skips the loop.
  for (Integer row = h - 1; row >= 0; --row) {  // bottom-up
    for (Integer x = 0; x < w; ++x) {
      const std::uint32_t p = px[static_cast<std::size_t>(row) * w + x];
      bits[at++] = static_cast<std::uint8_t>(p >> 16);  // blue
      bits[at++] = static_cast<std::uint8_t>(p >> 8);   // green
      bits[at++] = static_cast<std::uint8_t>(p);        // red
      bits[at++] = 0;
    }
  }
  return true;
}

Integer StretchDIBits(TCanvas& canvas, Integer destX, Integer destY, Integer destWidth, Integer destHeight,
                      Integer srcX, Integer srcY, Integer srcWidth, Integer srcHeight,
                      std::span<const std::uint8_t> bits, std::span<const std::uint8_t> info,
                      std::uint32_t usage, std::uint32_t rop) {
  // Any usage other than DIB_RGB_COLORS or any raster operation other than SRCCOPY draws nothing
  // and returns 0.
  if (usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
  // A header larger than 40 bytes is accepted if it fits in `info`.
  if (info.size() < kHeaderSize || Get32(info, 0) < kHeaderSize || Get32(info, 0) > info.size()) return 0;
  // Read as signed 32-bit values, so a negative width is rejected below, and a negative height
  // marks top-down rows.
  const std::int64_t w = static_cast<std::int32_t>(Get32(info, 4));
  const std::int64_t rawH = static_cast<std::int32_t>(Get32(info, 8));
  if (Get16(info, 12) != 1 || Get16(info, 14) != 32 || Get32(info, 16) != 0) return 0;
  const bool bottomUp = rawH > 0;
  const std::int64_t h = rawH < 0 ? -rawH : rawH;
  if (w <= 0 || h <= 0 || w > TBitmap::kMaxSide || h > TBitmap::kMaxSide) return 0;
  // The whole DIB must be present, not just the source rectangle; with both sides at most 65535
  // the product fits in 64 bits.
  if (static_cast<std::uint64_t>(bits.size()) < static_cast<std::uint64_t>(w * h * 4)) return 0;
  if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return 0;
  // The source rectangle must lie within the DIB.
  if (srcX < 0 || srcY < 0 || srcX + static_cast<std::int64_t>(srcWidth) > w ||
      srcY + static_cast<std::int64_t>(srcHeight) > h) {
    return 0;
  }
  const TRect clip = canvas.ClipRect();
  // The destination is cut to the canvas clip rectangle; clipped pixels are skipped, yet the
  // return value stays srcHeight.
  const std::int64_t x0 = std::max<std::int64_t>(destX, clip.Left);
  const std::int64_t x1 = std::min<std::int64_t>(static_cast<std::int64_t>(destX) + destWidth, clip.Right);
  const std::int64_t y0 = std::max<std::int64_t>(destY, clip.Top);
  const std::int64_t y1 = std::min<std::int64_t>(static_cast<std::int64_t>(destY) + destHeight, clip.Bottom);
  for (std::int64_t y = y0; y < y1; ++y) {
    // Nearest neighbour: the source pixel whose span covers the centre of
    // the destination pixel.
    const std::int64_t sy = srcY + ((2 * (y - destY) + 1) * srcHeight) / (2 * static_cast<std::int64_t>(destHeight));
    // In a bottom-up DIB source row 0 is the last row stored: with h = 2, sy = 0 reads stored row
    // 1.
    const std::int64_t row = bottomUp ? h - 1 - sy : sy;
    for (std::int64_t x = x0; x < x1; ++x) {
      // Scaling 3 source columns to 6: x - destX = 2 gives (5 * 3) / 12 = 1, the second source
      // column.
      const std::int64_t sx = srcX + ((2 * (x - destX) + 1) * srcWidth) / (2 * static_cast<std::int64_t>(destWidth));
      const std::size_t at = static_cast<std::size_t>((row * w + sx) * 4);
      // Stored bytes are blue, green, red, so byte 2 goes to the lowest byte of the TColor.
      const TColor c = static_cast<TColor>(bits[at + 2]) | (static_cast<TColor>(bits[at + 1]) << 8) |
                       (static_cast<TColor>(bits[at]) << 16);
      canvas.SetPixel(static_cast<Integer>(x), static_cast<Integer>(y), c);
    }
  }
  return srcHeight;
}

// FBytes(size) value-initialises, so every byte starts at 0.
TDIBBuffer::TDIBBuffer(std::size_t size) : FBytes(size) { ++liveDIBBuffers; }

TDIBBuffer::~TDIBBuffer() { --liveDIBBuffers; }

std::int64_t TDIBBuffer::LiveCount() { return liveDIBBuffers.load(); }

}  // namespace qmx
