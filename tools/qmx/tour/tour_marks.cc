// Tour step: the plot marks, frames and palettes as PNG pictures, and a
// printed page.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qmx/decorations/plot_marks.h"
#include "qmx/platform/bitmap.h"
#include "qmx/platform/printer.h"
#include "qmx/platform/screen.h"
#include "tools/qmx/shared/command.h"
#include "tools/qmx/shared/marks_picture.h"

namespace qmx::tool {
namespace {

// TColor keeps red in the lowest byte, as Shrink and CssColor read it, so all three channels set
// gives white.
constexpr TColor kWhite = 0x00FFFFFF;

bool IsPng(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  // `in` is false when the file is missing or shorter than 8 bytes, so those cases return false.
  return in && std::string(sig, 8) == "\x89PNG\r\n\x1a\n";
}

// Saves a picture into the tour folder and shows it on the page.
void Save(TourContext& tour, const TBitmap& picture, const std::string& name, const std::string& what,
          const std::string& link = {}) {
  const std::filesystem::path file = tour.Folder() / name;
  picture.SaveToPng(FromUtf8(file.string()));
  tour.Check(IsPng(file), "wrote " + name + ": " + what + " (" + std::to_string(picture.Width()) + " x " +
                              std::to_string(picture.Height()) + ")");
  // The picture entry carries the file name relative to the tour folder. An empty `link` leaves
  // the picture without a link.
  tour.Picture({name, what, link, picture.Width(), picture.Height()});
}

// `page` made `factor` times smaller, each pixel the mean of the block it
// stands for, so that thin lines stay visible as grey.
std::unique_ptr<TBitmap> Shrink(const TBitmap& page, Integer factor) {
  auto small = std::make_unique<TBitmap>();
  // Integer division drops any remainder: a width of 1001 with factor 8 gives 125 columns, and the
  // last source column is never read.
  const Integer w = page.Width() / factor, h = page.Height() / factor;
  small->SetSize(w, h);
  const std::vector<std::uint32_t>& p = page.Pixels();
  for (Integer y = 0; y < h; ++y) {
    for (Integer x = 0; x < w; ++x) {
      std::uint64_t sum[3] = {0, 0, 0};
      for (Integer dy = 0; dy < factor; ++dy) {
        for (Integer dx = 0; dx < factor; ++dx) {
          // Pixels are stored row by row with `page.Width()` entries per row.
          const std::uint32_t c = p[static_cast<std::size_t>((y * factor + dy) * page.Width() + x * factor + dx)];
          // Byte k of a pixel is channel k, so red, green and blue are summed separately.
          for (int k = 0; k < 3; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
        }
      }
      const std::uint64_t n = static_cast<std::uint64_t>(factor) * static_cast<std::uint64_t>(factor);
      // Each mean is truncated and shifted back to its own byte.
      small->Canvas().SetPixel(x, y, static_cast<TColor>((sum[0] / n) | (sum[1] / n) << 8 | (sum[2] / n) << 16));
    }
  }
  return small;
}

// Writes the pages as PNG files and keeps a small copy of the first one.
class ThumbnailPageSink : public TPngFolderPageSink {
 public:
  using TPngFolderPageSink::TPngFolderPageSink;
  void DeliverPage(const TBitmap& page, Integer number) override {
    // The base sink writes the page file first. Only page 1 is also kept as an 8 times smaller
    // copy, and later pages are only written.
    TPngFolderPageSink::DeliverPage(page, number);
    if (number == 1) FirstPage = Shrink(page, 8);
  }
  std::unique_ptr<TBitmap> FirstPage;
};

std::unique_ptr<TBitmap> DrawFramesPicture() {
  static constexpr struct {
    TFrameStyle style;
    const char16_t* name;
  } kStyles[] = {{fsNone, u"fsNone"},     {fsSimple, u"fsSimple"},     {fsLowered, u"fsLowered"},
                 {fsRaised, u"fsRaised"}, {fsEmbossed, u"fsEmbossed"}, {fsEngraved, u"fsEngraved"}};
  auto picture = std::make_unique<TBitmap>();
  // Six 110-pixel columns plus a 10-pixel left margin gives 670 pixels. Each frame is 100 pixels
  // wide, which leaves 10-pixel gaps.
  picture->SetSize(6 * 110 + 10, 100);
  TCanvas& c = picture->Canvas();
  c.Brush().SetColor(0x00C8D0D4);  // a dialog face, on which 3-D frames read best
  c.FillRect(c.ClipRect());
  // A clear brush keeps the labels from painting a background over the dialog face.
  c.Brush().SetStyle(bsClear);
  for (int i = 0; i < 6; ++i) {
    const Integer left = 10 + i * 110;
    DrawFrame(c, kStyles[i].style, left, 10, left + 99, 69, 0x00FFFFFF, 0x00E3E3E3, 0x00A0A0A0, 0x00696969,
              0x00000000);
    c.TextOut(left + 5, 75, kStyles[i].name);
  }
  return picture;
}

void RunMarksStep(TourContext& tour) {
  // Pictures to look at.
  const auto marks = DrawMarksPicture(4, 0x00000000);
  Save(tour, *marks, "marks.png", "marks 0-51 and character marks, each pixel 4 x 4");
  Save(tour, *DrawMarksPicture(4, 0x001830C0), "marks-red.png", "the same marks in red");
  Save(tour, *DrawMarksPicture(2, 0x00000000), "marks-small.png", "the marks at half that size, each pixel 2 x 2");
  Save(tour, *DrawMarksPicture(2, 0x00A04000), "marks-small-blue.png", "the small marks in blue");
  Save(tour, *DrawFramesPicture(), "frames.png", "DrawFrame in every style");
  Save(tour, *DrawPalettesPicture(), "palettes.png",
       std::to_string(AnchorPalettes().size()) + " anchor palettes over 256 entries, smooth and in 8 levels");

  // A few facts, checked.
  const auto red = CreateMarkAsBitmap(9, 0x0000FF, kWhite, 0);
  // Mark 9 with margin 0 is expected to fill its whole 7 x 7 bitmap with the mark colour.
  bool allRed = red->Width() == 7 && red->Height() == 7;
  for (std::uint32_t p : red->Pixels()) allRed &= p == 0x0000FF;
  tour.Check(allRed, "CreateMarkAsBitmap(9, red, white, 0) is a 7 x 7 bitmap, red all over");
  // The clamped margin is added on both sides: 7 + 2 * 255 = 517 for 300, and 7 + 2 * 0 = 7 for
  // -4.
  tour.Check(CreateMarkAsBitmap(0, 0, kWhite, 300)->Width() == 517 && CreateMarkAsBitmap(0, 0, kWhite, -4)->Width() == 7,
             "the margin is clamped to 0..255: 517 x 517 for 300, 7 x 7 for -4");
  TBitmap probe;
  probe.SetSize(21, 21);
  bool brushKept = true;
  for (int m = 0; m <= 51; ++m) {
    // The brush is reset before every mark, so a change by any single mark shows up as a failure.
    probe.Canvas().Brush().SetColor(0x00123456);
    DrawMarkOnCanvas(probe.Canvas(), static_cast<Byte>(m), 10, 10);
    brushKept &= probe.Canvas().Brush().Color() == 0x00123456;
  }
  tour.Check(brushKept, "every mark 0-51 gives the brush colour back");
  tour.Line("installed font families: " + std::to_string(Screen().Fonts().Count()) + ", screen " +
            std::to_string(Screen().PixelsPerInch()) + " pixels per inch");
  // This check depends on the font being installed on the machine running the tour.
  tour.Check(FontIsTrueType(u"DejaVu Sans"), "FontIsTrueType(\"DejaVu Sans\") is true");
  bool raised = false;
  try {
    FontIsTrueType(u"No Such Font");
  } catch (const EQMXError&) {
    raised = true;
  }
  tour.Check(raised, "FontIsTrueType of a font that is not installed raises EQMXError");

  // A printed page: frames and marks drawn on the printer's canvas (its own
  // line forms of the pattern marks), screen-sized text, and the marks
  // picture placed pixel for pixel.
  const std::filesystem::path folder = tour.Folder() / "printout";
  TPrinter& printer = Printer();
  auto sink = std::make_unique<ThumbnailPageSink>(folder);
  // The printer takes ownership of the sink. The raw pointer is kept only to read FirstPage after
  // EndDoc, and it stays valid only while the printer holds this sink.
  ThumbnailPageSink* pages = sink.get();
  printer.SetPageSink(std::move(sink));
  printer.SetTitle(u"qmx tour");
  const auto started = std::chrono::steady_clock::now();
  printer.BeginDoc();
  TCanvas& c = printer.Canvas();
  // The frame sits 100 pixels inside each edge of the page.
  DrawFrame(c, fsRaised, 100, 100, printer.PageWidth() - 101, printer.PageHeight() - 101, 0x00FFFFFF, 0x00E3E3E3,
            0x00A0A0A0, 0x00696969, 0);
  c.Brush().SetStyle(bsClear);
  SetCanvasFontSizeScaled(c, 12);
  c.TextOut(200, 200, u"Printed by the qmx tour: 12 pt text in screen-sized pixels");
  // The marks are drawn with a 3-pixel pen, and the width goes back to 1 because the printer
  // canvas is shared with later drawing.
  c.Pen().SetWidth(3);
  // The 52 marks are spaced 40 pixels apart from x = 240, so the last one is centred at x = 2280.
  for (int m = 0; m <= 51; ++m) DrawMarkOnCanvas(c, static_cast<Byte>(m), 240 + 40 * m, 300);
  c.Pen().SetWidth(1);
  PrintBitmap(*marks, 200, 400);
  printer.EndDoc();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  // The check expects the sink to name the first page file "page-0001.png" inside the printout
  // folder.
  tour.Check(IsPng(folder / "page-0001.png"),
             "printed one " + std::to_string(printer.PageWidth()) + " x " + std::to_string(printer.PageHeight()) +
                 " page at 300 pixels per inch to printout/page-0001.png");
  tour.Line("printing and writing the page took " + std::to_string(ms.count()) + " ms");
  // FirstPage stays null if the sink never received page 1.
  if (pages->FirstPage) {
    Save(tour, *pages->FirstPage, "printout/page-0001-small.png",
         "the printed page, 8 times smaller (click for the page at 300 pixels per inch)", "printout/page-0001.png");
  } else {
    tour.Check(false, "the printer delivered its first page");
  }
}

}  // namespace

QMX_TOUR_STEP(105, "Plot marks, frames, palettes and printing", &RunMarksStep);

}  // namespace qmx::tool
