/*
 * Tests the printer's job cycle with a memory sink and a PNG folder sink: delivery and numbering
 * of pages, a white page after each NewPage, and EPrinter on misuse. Other cases cover abandonment
 * when a sink fails and which canvas state carries across pages but not across jobs. SmallPrinter
 * installs a 20×10 printer with a memory sink as the process's printer for one test's scope.
 */
#include "qmx/testing/test_support.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "qmx/platform/printer.h"

namespace qmx {
namespace {

using qmx::testing::TempDir;

// A printer with small pages that go to memory.
struct SmallPrinter {
  SmallPrinter() {
    auto p = std::make_unique<TPrinter>();
    p->SetPageSize(20, 10);
    auto s = std::make_unique<TMemoryPageSink>();
    // The raw pointer is taken before ownership moves; it stays valid while guard keeps the
    // printer alive.
    sink = s.get();
    p->SetPageSink(std::move(s));
    guard = std::make_unique<ScopedPrinter>(std::move(p));
  }
  TMemoryPageSink* sink;
  std::unique_ptr<ScopedPrinter> guard;
};

TEST(Printer, AJobDeliversEveryPageToTheSink) {
  SmallPrinter sp;
  TPrinter& p = Printer();
  EXPECT_FALSE(p.Printing());
  EXPECT_EQ(p.Handle(), 0u);
  p.SetTitle(u"report");
  p.BeginDoc();
  EXPECT_TRUE(p.Printing());
  EXPECT_NE(p.Handle(), 0u);
  EXPECT_EQ(p.PageNumber(), 1);
  TCanvas& c = p.Canvas();
  EXPECT_TRUE(c.IsPrinterCanvas());
  EXPECT_EQ(c.Font().PixelsPerInch(), 300);
  // The clip rectangle covers the whole 20×10 page.
  EXPECT_EQ(c.ClipRect(), (TRect{0, 0, 20, 10}));
  c.SetPixel(1, 1, 0x0000FF);
  p.NewPage();
  EXPECT_EQ(p.PageNumber(), 2);
  // NewPage repainted the bitmap, so the blue pixel of page 1 is gone here.
  EXPECT_EQ(p.Canvas().Pixel(1, 1), 0x00FFFFFFu);  // a fresh page
  p.Canvas().SetPixel(2, 2, 0x00FF00);
  p.EndDoc();
  EXPECT_FALSE(p.Printing());
  ASSERT_EQ(sp.sink->Pages().size(), 2u);
  EXPECT_EQ(sp.sink->Title(), u"report");
  EXPECT_TRUE(sp.sink->Ended());
  EXPECT_FALSE(sp.sink->Aborted());
  // The delivered copy of page 1 keeps its pixel although the printer's bitmap was repainted.
  EXPECT_EQ(sp.sink->Pages()[0]->Pixel(1, 1), 0x0000FFu);
  EXPECT_EQ(sp.sink->Pages()[1]->Pixel(1, 1), 0x00FFFFFFu);
  EXPECT_EQ(sp.sink->Pages()[1]->Pixel(2, 2), 0x00FF00u);
  EXPECT_EQ(sp.sink->Pages()[1]->Width(), 20);
}

TEST(Printer, MisuseRaisesEPrinter) {
  SmallPrinter sp;
  TPrinter& p = Printer();
  EXPECT_THROW(p.Canvas(), EPrinter);
  EXPECT_THROW(p.NewPage(), EPrinter);
  EXPECT_THROW(p.EndDoc(), EPrinter);
  p.BeginDoc();
  EXPECT_THROW(p.BeginDoc(), EPrinter);
  EXPECT_THROW(p.SetPageSize(5, 5), EPrinter);
  EXPECT_THROW(p.SetPageSink(nullptr), EPrinter);
  p.Abort();
  EXPECT_TRUE(sp.sink->Aborted());
  // Abort delivers nothing, so no pages reach the sink.
  EXPECT_TRUE(sp.sink->Pages().empty());
  TPrinter bare;
  // A printer with neither a folder nor a sink cannot start a job.
  EXPECT_THROW(bare.BeginDoc(), EPrinter);  // no folder, no sink
}

TEST(Printer, PngFolderSinkWritesOneFilePerPage) {
  TempDir dir;
  TPrinter p;
  p.SetPageSize(8, 4);
  p.SetOutputFolder(dir.File("pages"));
  p.BeginDoc();
  p.NewPage();
  p.NewPage();
  p.EndDoc();
  // BeginDoc, two NewPage calls and EndDoc deliver three pages, hence three files.
  for (const char* name : {"page-0001.png", "page-0002.png", "page-0003.png"}) {
    const auto file = dir.File("pages") / name;
    ASSERT_TRUE(std::filesystem::exists(file)) << name;
    std::ifstream in(file, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    // Bytes 1 to 3 of the PNG signature spell "PNG".
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("pages") / "page-0004.png"));
}

TEST(Printer, ASinkThatFailsAbandonsTheJobAndTheErrorPropagates) {
  TempDir dir;
  // The folder's name is taken by a file: the job cannot start.
  { std::ofstream(dir.File("taken")) << "x"; }
  TPrinter p;
  p.SetPageSize(4, 4);
  p.SetOutputFolder(dir.File("taken"));
  EXPECT_THROW(p.BeginDoc(), EPrinter);
  EXPECT_FALSE(p.Printing());
  // The folder vanishes during the job: the page cannot be written.
  p.SetOutputFolder(dir.File("gone"));
  p.BeginDoc();
  // BeginJob created the folder; removing it makes the final delivery fail, and EndDoc rethrows
  // that error after abandoning the job.
  std::filesystem::remove_all(dir.File("gone"));
  EXPECT_THROW(p.EndDoc(), EFCreateError);
  EXPECT_FALSE(p.Printing());
  // After the abandonment there is no canvas left.
  EXPECT_THROW(p.Canvas(), EPrinter);
}

TEST(Printer, TheCanvasKeepsItsToolsAcrossPagesButNotAcrossJobs) {
  SmallPrinter sp;
  TPrinter& p = Printer();
  p.BeginDoc();
  p.Canvas().Pen().SetColor(0x0000FF);
  p.NewPage();
  // The canvas persists across NewPage, so the pen keeps its color.
  EXPECT_EQ(p.Canvas().Pen().Color(), 0x0000FFu);
  p.EndDoc();
  p.BeginDoc();
  // Each BeginDoc builds a new canvas, so the pen is back to its default black.
  EXPECT_EQ(p.Canvas().Pen().Color(), 0x000000u);
  p.EndDoc();
}

}  // namespace
}  // namespace qmx
