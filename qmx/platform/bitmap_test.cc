/*
 * Exercises TBitmap resizing, Assign, the device-independent form, StretchDIBits, PNG output and
 * its resolution, save failures and the live TDIBBuffer count. Sample builds a 3 x 2 bitmap of
 * known colours, so the expected bytes of each conversion can be traced by hand. PNG files are
 * read back with libpng's own decoders rather than through the code under test. The resolution
 * test sets the screen's resolution only while a bitmap is constructed, and the last test lowers
 * the process file-size limit to make a save fail partway through and then restores it.
 */
#include "qmx/testing/test_support.h"

#include <png.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <cstring>
#include <filesystem>
#include <vector>

#include "qmx/platform/bitmap.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/printer.h"
#include "qmx/platform/screen.h"

namespace qmx {
namespace {

using qmx::testing::TempDir;

constexpr TColor kRed = 0x000000FF;
constexpr TColor kGreen = 0x0000FF00;
constexpr TColor kBlue = 0x00FF0000;
// Each byte differs, so a swapped byte order shows up in every conversion.
constexpr TColor kOdd = 0x00123456;  // R 0x56, G 0x34, B 0x12

// A 3 x 2 bitmap: red green blue / odd white black.
std::unique_ptr<TBitmap> Sample() {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(3, 2);
  // Indexed [y][x]: the top row first.
  const TColor colors[2][3] = {{kRed, kGreen, kBlue}, {kOdd, 0x00FFFFFF, 0x00000000}};
  for (Integer y = 0; y < 2; ++y) {
    for (Integer x = 0; x < 3; ++x) b->Canvas().SetPixel(x, y, colors[y][x]);
  }
  return b;
}

TEST(Bitmap, ResizingKeepsThePixelsThatStayAndWhitensNewOnes) {
  auto b = Sample();
  EXPECT_EQ(b->Width(), 3);
  EXPECT_EQ(b->Height(), 2);
  b->SetSize(4, 3);
  EXPECT_EQ(b->Pixel(0, 0), kRed);
  EXPECT_EQ(b->Pixel(2, 0), kBlue);
  EXPECT_EQ(b->Pixel(0, 1), kOdd);
  // A column added by the resize is white.
  EXPECT_EQ(b->Pixel(3, 0), 0x00FFFFFFu);
  EXPECT_EQ(b->Pixel(1, 2), 0x00FFFFFFu);
  b->SetWidth(1);
  EXPECT_EQ(b->Width(), 1);
  EXPECT_EQ(b->Pixel(0, 1), kOdd);
  // After shrinking to width 1, column 1 is outside the bitmap and reads as clNone.
  EXPECT_EQ(b->Pixel(1, 1), clNone);
  // A negative height counts as 0 and leaves no pixels.
  b->SetHeight(-3);
  EXPECT_EQ(b->Height(), 0);
  EXPECT_TRUE(b->Pixels().empty());
}

TEST(Bitmap, ImpossibleSizesRaiseAndLeaveTheBitmapAlone) {
  auto b = Sample();
  EXPECT_THROW(b->SetSize(TBitmap::kMaxSide + 1, 1), EOutOfResources);
  // Each side is within kMaxSide, but the 1.6e9 pixels exceed kMaxPixels.
  EXPECT_THROW(b->SetSize(40000, 40000), EOutOfResources);
  EXPECT_EQ(b->Width(), 3);
  EXPECT_EQ(b->Pixel(1, 0), kGreen);
}

TEST(Bitmap, AssignCopiesSizeAndPixels) {
  auto a = Sample();
  TBitmap b;
  b.Assign(*a);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Pixels(), a->Pixels());
  // Drawing on the copy must not reach the original, since Assign copies the pixel vector.
  b.Canvas().SetPixel(0, 0, kBlue);
  EXPECT_EQ(a->Pixel(0, 0), kRed);
}

TEST(Bitmap, DeviceIndependentFormIsAHeaderAndBottomUpBgrRows) {
  auto b = Sample();
  std::uint32_t infoSize = 0, imageSize = 0;
  GetDIBSizes(*b, infoSize, imageSize);
  EXPECT_EQ(infoSize, 40u);
  EXPECT_EQ(imageSize, 3u * 2u * 4u);
  std::vector<std::uint8_t> info(infoSize), bits(imageSize);
  ASSERT_TRUE(GetDIB(*b, info, bits));
  // Offset 20 holds the image size 24 = 3 * 2 * 4; every byte from offset 24 on is 0.
  const std::vector<std::uint8_t> header = {40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0,
                                            0,  0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0,  0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(info, header);
  // The bottom row first: odd, white, black; then red, green, blue.
  const std::vector<std::uint8_t> rows = {0x12, 0x34, 0x56, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0,    0,    0,
                                          0,    0,    0xFF, 0, 0,    0xFF, 0,    0, 0xFF, 0, 0, 0};
  EXPECT_EQ(bits, rows);
  std::vector<std::uint8_t> small(imageSize - 1);
  EXPECT_FALSE(GetDIB(*b, info, small));
  // A 39-byte header buffer is one byte short.
  EXPECT_FALSE(GetDIB(*b, std::span<std::uint8_t>(info.data(), 39), bits));
}

class StretchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src = Sample();
    std::uint32_t infoSize, imageSize;
    GetDIBSizes(*src, infoSize, imageSize);
    info.resize(infoSize);
    bits.resize(imageSize);
    ASSERT_TRUE(GetDIB(*src, info, bits));
    // The destination starts all white, so untouched pixels can be told apart.
    dest.SetSize(8, 6);
  }
  std::unique_ptr<TBitmap> src;
  std::vector<std::uint8_t> info, bits;
  TBitmap dest;
};

TEST_F(StretchTest, OneToOneCopyPutsEachPixelInPlace) {
  // The return value is srcHeight, 2.
  EXPECT_EQ(StretchDIBits(dest.Canvas(), 2, 1, 3, 2, 0, 0, 3, 2, bits, info, DIB_RGB_COLORS, SRCCOPY), 2);
  for (Integer y = 0; y < 2; ++y) {
    for (Integer x = 0; x < 3; ++x) EXPECT_EQ(dest.Pixel(x + 2, y + 1), src->Pixel(x, y)) << x << "," << y;
  }
  // The pixels just left, right, above and below the copied rectangle stay white.
  EXPECT_EQ(dest.Pixel(1, 1), 0x00FFFFFFu);
  EXPECT_EQ(dest.Pixel(5, 1), 0x00FFFFFFu);
  EXPECT_EQ(dest.Pixel(2, 0), 0x00FFFFFFu);
  EXPECT_EQ(dest.Pixel(2, 3), 0x00FFFFFFu);
}

TEST_F(StretchTest, ScalingTakesTheNearestSourcePixelAndClipsToTheCanvas) {
  // Each source pixel covers 2 x 2 destination pixels. For (5, 3): sx = (11 * 3) / 12 = 2 and sy =
  // (7 * 2) / 8 = 1, the black pixel. For (0, 2): sy = (5 * 2) / 8 = 1, the kOdd row.
  StretchDIBits(dest.Canvas(), 0, 0, 6, 4, 0, 0, 3, 2, bits, info, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(dest.Pixel(0, 0), kRed);
  EXPECT_EQ(dest.Pixel(1, 1), kRed);
  EXPECT_EQ(dest.Pixel(2, 0), kGreen);
  EXPECT_EQ(dest.Pixel(5, 3), 0x00000000u);
  EXPECT_EQ(dest.Pixel(0, 2), kOdd);
  // A part of the source, placed partly off the canvas.
  TBitmap d2;
  d2.SetSize(2, 2);
  // With destY = -1, canvas row 0 is the second destination row: sy = (3 * 2) / 4 = 1 and, for x =
  // 1, sx = (1 * 2) / 4 = 0, giving kOdd. The destination ends at y = 1, so row 1 is not drawn.
  StretchDIBits(d2.Canvas(), 1, -1, 2, 2, 0, 0, 2, 2, bits, info, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(d2.Pixel(1, 0), kOdd);         // source (0, 1)
  EXPECT_EQ(d2.Pixel(0, 0), 0x00FFFFFFu);  // untouched
  EXPECT_EQ(d2.Pixel(1, 1), 0x00FFFFFFu);  // below the destination
}

TEST_F(StretchTest, BadHeadersBuffersAndRectanglesCopyNothing) {
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  };
  // Each case changes one header byte. A height of 9 asks for 3 * 9 * 4 = 108 bytes, more than the
  // 24 in `bits`; a header size of 12 is under 40.
  const std::vector<Case> headerFaults = {
      {"header size", 0, 12}, {"planes", 12, 2}, {"bits per pixel", 14, 24}, {"compression", 16, 1},
      {"zero width", 4, 0},   {"height", 8, 9},
  };
  for (const Case& c : headerFaults) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bad = info;
    bad[c.at] = c.value;
    // The width is four bytes, so all of them are cleared to make it 0.
    if (std::strcmp(c.name, "zero width") == 0) bad[5] = bad[6] = bad[7] = 0;
    EXPECT_EQ(StretchDIBits(dest.Canvas(), 0, 0, 3, 2, 0, 0, 3, 2, bits, bad, DIB_RGB_COLORS, SRCCOPY), 0);
  }
  // Usage 0 here equals DIB_RGB_COLORS, so only the 23-byte pixel buffer, one short of 24, is at
  // fault.
  EXPECT_EQ(StretchDIBits(dest.Canvas(), 0, 0, 3, 2, 0, 0, 3, 2, std::span(bits).first(23), info, 0, SRCCOPY), 0);
  EXPECT_EQ(StretchDIBits(dest.Canvas(), 0, 0, 3, 2, 0, 0, 3, 2, bits, std::span(info).first(39), 0, SRCCOPY), 0);
  // srcX 1 plus srcWidth 3 runs past the width of 3.
  EXPECT_EQ(StretchDIBits(dest.Canvas(), 0, 0, 3, 2, 1, 0, 3, 2, bits, info, 0, SRCCOPY), 0);  // past the right
  EXPECT_EQ(StretchDIBits(dest.Canvas(), 0, 0, 0, 2, 0, 0, 3, 2, bits, info, 0, SRCCOPY), 0);
  EXPECT_EQ(StretchDIBits(dest.Canvas(), 0, 0, 3, 2, 0, 0, 3, 2, bits, info, 1, SRCCOPY), 0);
  EXPECT_EQ(StretchDIBits(dest.Canvas(), 0, 0, 3, 2, 0, 0, 3, 2, bits, info, 0, 0x00EE0086), 0);
  // None of the rejected calls drew a pixel.
  for (std::uint32_t p : dest.Pixels()) EXPECT_EQ(p, 0x00FFFFFFu);
}

// Reads a PNG back with libpng's own reader.
std::vector<std::uint8_t> ReadPngRgb(const std::filesystem::path& path, png_uint_32& w, png_uint_32& h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  w = image.width;
  h = image.height;
  return rgb;
}

TEST(BitmapPng, SavedPixelsReadBackExactly) {
  TempDir dir;
  auto b = Sample();
  const auto file = dir.File("sample.png");
  b->SaveToPng(FromUtf8(file.string()));
  png_uint_32 w = 0, h = 0;
  const std::vector<std::uint8_t> rgb = ReadPngRgb(file, w, h);
  ASSERT_EQ(w, 3u);
  ASSERT_EQ(h, 2u);
  // Three bytes per pixel, R G B, the top row first.
  const std::vector<std::uint8_t> expected = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF,
                                              0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0, 0, 0};
  EXPECT_EQ(rgb, expected);
}

// The resolution a PNG file states, read with libpng's own reader: pixels
// per unit in x and y and the unit (1: meter); false when the file has no
// pHYs chunk or cannot be read.
struct PngResolution {
  png_uint_32 x = 0, y = 0;
  int unit = -1;
};

bool ReadPngResolution(const std::filesystem::path& path, PngResolution& r) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool found = false;
  // A libpng error jumps back to the setjmp with `found` still false; the structs are freed and
  // the file closed either way.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    found = png_get_pHYs(png, info, &r.x, &r.y, &r.unit) != 0;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return found;
}

// Pictures carry the resolution they are meant for: the screen's, set when
// the bitmap is made, or what the owner sets (printed pages: 300 ppi).
TEST(BitmapPng, TheFileCarriesTheBitmapsResolution) {
  TempDir dir;
  const Integer screenPpi = Screen().PixelsPerInch();
  struct Case {
    const char* what;
    Integer screen;                 // the screen's resolution when the bitmap is made
    std::function<void(TBitmap&)> change;
    Integer ppi;                    // what the bitmap then reports
    png_uint_32 perMeter;           // what the file states
  };
  // Each per-meter value is (ppi * 10000 + 127) / 254: 120 ppi gives 4724, 72 gives 2835, 600
  // gives 23622.
  const std::vector<Case> cases = {
      {"a screen picture", 96, [](TBitmap&) {}, 96, 3780},
      {"a screen of 120 ppi", 120, [](TBitmap&) {}, 120, 4724},
      {"a page at 300 ppi", 96, [](TBitmap& b) { b.SetPixelsPerInch(300); }, 300, 11811},
      {"0 is ignored", 96, [](TBitmap& b) { b.SetPixelsPerInch(0); }, 96, 3780},
      {"-5 is ignored", 72, [](TBitmap& b) { b.SetPixelsPerInch(-5); }, 72, 2835},
      {"Assign copies it", 96,
       [](TBitmap& b) {
         TBitmap page;
         page.SetSize(1, 1);
         page.SetPixelsPerInch(600);
         b.Assign(page);
       },
       600, 23622},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The screen resolution is restored before `change` runs, so the checks show that the bitmap
    // kept the value it read at construction.
    Screen().SetPixelsPerInch(c.screen);
    TBitmap b;
    b.SetSize(4, 3);
    Screen().SetPixelsPerInch(screenPpi);
    c.change(b);
    EXPECT_EQ(b.PixelsPerInch(), c.ppi);
    const auto file = dir.File("r.png");
    b.SaveToPng(FromUtf8(file.string()));
    PngResolution r;
    ASSERT_TRUE(ReadPngResolution(file, r));
    EXPECT_EQ(r.x, c.perMeter);
    EXPECT_EQ(r.y, c.perMeter);
    EXPECT_EQ(r.unit, PNG_RESOLUTION_METER);
    png_uint_32 w = 0, h = 0;
    EXPECT_FALSE(ReadPngRgb(file, w, h).empty());  // and the pixels still decode
  }
}

// A printed page opens at its paper size: an A4 page of 2480 x 3508 pixels
// at 11811 pixels per meter is 210 x 297 mm.
TEST(BitmapPng, PrintedPagesAreMarkedWith300PixelsPerInch) {
  TempDir dir;
  TPrinter p;
  p.SetOutputFolder(dir.File("pages"));
  p.BeginDoc();
  p.EndDoc();
  PngResolution r;
  ASSERT_TRUE(ReadPngResolution(dir.File("pages") / "page-0001.png", r));
  EXPECT_EQ(r.unit, PNG_RESOLUTION_METER);
  EXPECT_EQ(r.x, 11811u);
  EXPECT_EQ(r.y, 11811u);
  // 2480 pixels * 1000 / 11811 per meter is about 209.97 mm.
  EXPECT_NEAR(TPrinter::kDefaultPageWidth * 1000.0 / r.x, 210.0, 0.1);
  EXPECT_NEAR(TPrinter::kDefaultPageHeight * 1000.0 / r.y, 297.0, 0.1);
}

TEST(BitmapPng, FailuresRaiseAndLeaveNoPartialFile) {
  TempDir dir;
  auto b = Sample();
  // A folder that does not exist cannot hold the temporary file, so creation fails.
  EXPECT_THROW(b->SaveToPng(FromUtf8(dir.File("missing/x.png").string())), EFCreateError);
  TBitmap empty;
  EXPECT_THROW(empty.SaveToPng(FromUtf8(dir.File("empty.png").string())), EInvalidGraphicOperation);
  // An empty bitmap is rejected before any file is made.
  EXPECT_FALSE(std::filesystem::exists(dir.File("empty.png")));
  if (std::filesystem::exists("/dev/full")) {
    // /dev/full accepts the open but fails the writes, so the error comes from writing.
    EXPECT_THROW(b->SaveToPng(u"/dev/full"), EWriteError);
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));  // a device is never removed
  }
}

TEST(DIBBuffer, CountsTheBuffersAlive) {
  const std::int64_t before = TDIBBuffer::LiveCount();
  {
    // A buffer of size 0 is counted too.
    TDIBBuffer a(16), b(0);
    EXPECT_EQ(TDIBBuffer::LiveCount(), before + 2);
    EXPECT_EQ(a.Bytes().size(), 16u);
    EXPECT_EQ(a.Bytes()[15], 0);
  }
  EXPECT_EQ(TDIBBuffer::LiveCount(), before);
}

}  // namespace
}  // namespace qmx

namespace qmx {
namespace {

// A picture that fails half-way (the file-size limit) leaves the old one
// whole and no temporary file behind.
TEST(BitmapPng, AFailedSaveKeepsTheOldPicture) {
  // Random pixels compress poorly, so the 200 x 200 PNG grows past the 4096-byte limit. SIGXFSZ is
  // ignored so that the oversized write fails with an error instead of ending the process; the
  // fixed seed makes runs repeat.
  testing::TempDir dir;
  const auto file = dir.File("picture.png");
  Sample()->SaveToPng(FromUtf8(file.string()));
  const std::string old = testing::ReadFileBytes(file);
  TBitmap noisy;
  noisy.SetSize(200, 200);
  std::mt19937 random(7);
  for (Integer y = 0; y < 200; ++y) {
    for (Integer x = 0; x < 200; ++x) noisy.Canvas().SetPixel(x, y, static_cast<TColor>(random() & 0xFFFFFF));
  }
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool raised = false;
  try {
    noisy.SaveToPng(FromUtf8(file.string()));
  } catch (const EWriteError&) {
    raised = true;
  }
  // The limit and signal handler are restored before the checks, so later writes in the process
  // are not capped.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(raised);
  EXPECT_EQ(testing::ReadFileBytes(file), old);
  int entries = 0;
  // Only picture.png remains: the temporary file was removed.
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) entries += e.exists();
  EXPECT_EQ(entries, 1);
  // With the limit lifted, the same save succeeds and the file is larger than the old limit.
  noisy.SaveToPng(FromUtf8(file.string()));
  EXPECT_GT(testing::ReadFileBytes(file).size(), 4096u);
}

}  // namespace
}  // namespace qmx
