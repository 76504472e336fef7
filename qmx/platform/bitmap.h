// Bitmaps: a pixel surface with its canvas, its device-independent form and
// PNG output.
//
// The device-independent form (DIB) is a 40-byte header followed by 32-bit
// pixel rows stored bottom-up, each pixel as the bytes blue, green, red, 0:
//
//   offset  size  field
//        0     4  header size (40)
//        4     4  width
//        8     4  height (positive: rows bottom-up; negative: top-down)
//       12     2  planes (1)
//       14     2  bits per pixel (32)
//       16     4  compression (0: plain RGB)
//       20     4  image size in bytes (width * height * 4)
//    24-39        resolution and palette counts (0)
//
// all little-endian. `StretchDIBits` puts such pixels on a canvas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "qmx/platform/canvas.h"
#include "qmx/platform/component.h"
#include "qmx/platform/scalar_types.h"
#include "qmx/platform/string.h"

namespace qmx {

class TBitmap : public TPersistent {
 public:
  // The largest side and the most pixels a bitmap may have; larger sizes
  // raise EOutOfResources.
  static constexpr Integer kMaxSide = 65535;
  static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

  // An empty (0 x 0) bitmap.
  TBitmap();
  ~TBitmap() override;

  Integer Width() const { return FSurface.Width; }
  Integer Height() const { return FSurface.Height; }
  // Changes the size, keeping the pixels that stay inside and making new
  // pixels white. Negative values count as 0. Raises EOutOfResources for a
  // size above the limits; the bitmap is unchanged then.
  void SetWidth(Integer value) { SetSize(value, Height()); }
  void SetHeight(Integer value) { SetSize(Width(), value); }
  void SetSize(Integer width, Integer height);

  TCanvas& Canvas() { return *FCanvas; }
  const TCanvas& Canvas() const { return *FCanvas; }

  // Pixel (x, y) as 0x00BBGGRR; clNone outside.
  TColor Pixel(Integer x, Integer y) const { return FCanvas->Pixel(x, y); }
  // The pixels row by row from the top.
  const std::vector<std::uint32_t>& Pixels() const { return FSurface.Pixels; }

  // From another TBitmap: its size, pixels and resolution (not its canvas
  // settings).
  void Assign(const TPersistent& source) override;

  // The resolution the picture is meant for: the screen's when the bitmap
  // was made (96 unless set otherwise), 300 for printed pages. Values below
  // 1 are ignored.
  Integer PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer value);

  // Writes the bitmap as an 8-bit RGB PNG file that carries its resolution
  // (a pHYs chunk in pixels per meter, so that a viewer shows a printed page
  // at its paper size). Raises EFCreateError when the
  // file cannot be created and EWriteError when writing fails (the partial
  // file is removed); an empty bitmap raises EInvalidGraphicOperation.
  void SaveToPng(StringView fileName) const;

 private:
  friend class TPrinter;  // draws its pages on a printer canvas over the surface

  TPixelSurface FSurface;
  std::unique_ptr<TCanvas> FCanvas;
  Integer FPixelsPerInch;
};

// An operation a graphic cannot do in its present state.
QMX_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);

// The sizes of the device-independent form of `bitmap`: the header and the
// pixel data in bytes.
void GetDIBSizes(const TBitmap& bitmap, std::uint32_t& infoHeaderSize, std::uint32_t& imageSize);

// Writes the header into `info` and the pixel rows into `bits`. False, with
// nothing written, when a buffer is smaller than GetDIBSizes reports.
bool GetDIB(const TBitmap& bitmap, std::span<std::uint8_t> info, std::span<std::uint8_t> bits);

// Usage and raster-operation values of StretchDIBits.
inline constexpr std::uint32_t DIB_RGB_COLORS = 0;
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;

// Copies the source rectangle (srcX, srcY, srcWidth, srcHeight) of a 32-bit
// DIB (header `info`, pixel rows `bits`, source y counted from the top
// row) to the destination rectangle of `canvas`, scaling by nearest
// neighbour. Only DIB_RGB_COLORS and SRCCOPY are supported; mirroring by
// negative sizes is not. Returns the number of source rows copied, 0 when
// the header is not a plain 32-bit DIB, the buffers are too small, the
// rectangles are empty or the usage or operation is unsupported.
Integer StretchDIBits(TCanvas& canvas, Integer destX, Integer destY, Integer destWidth, Integer destHeight,
                      Integer srcX, Integer srcY, Integer srcWidth, Integer srcHeight,
                      std::span<const std::uint8_t> bits, std::span<const std::uint8_t> info,
                      std::uint32_t usage, std::uint32_t rop);

// A zero-filled buffer for device-independent pixel data. The count of such
// buffers alive lets callers check that every path releases them.
class TDIBBuffer {
 public:
  explicit TDIBBuffer(std::size_t size);
  ~TDIBBuffer();
  TDIBBuffer(const TDIBBuffer&) = delete;
  TDIBBuffer& operator=(const TDIBBuffer&) = delete;

  std::span<std::uint8_t> Bytes() { return FBytes; }
  std::span<const std::uint8_t> Bytes() const { return FBytes; }

  // The number of TDIBBuffer objects alive in the process.
  static std::int64_t LiveCount();

 private:
  std::vector<std::uint8_t> FBytes;
};

}  // namespace qmx
