/*
 * Implements the process's printer and its two page sinks. A job's page is one bitmap with a
 * canvas drawing on its surface: BeginDoc builds both, NewPage hands the page to the sink and
 * repaints it white, and EndDoc or Abort drops them and tells the sink how the job ended. A
 * delivery that throws aborts the job before the error propagates, so the printer is no longer
 * printing afterwards. The process's printer sits in a function-local slot that ScopedPrinter
 * swaps out and back.
 */
#include "qmx/platform/printer.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

namespace qmx {

namespace {

// Printer() reads the slot on every call, so it returns whichever printer ScopedPrinter has
// installed at that moment.
std::unique_ptr<TPrinter>& PrinterSlot() {
  static std::unique_ptr<TPrinter> printer = std::make_unique<TPrinter>();
  return printer;
}

// Ids start at 1, so a running job's Handle() differs from the 0 reported outside a job.
std::uintptr_t NextJobId() {
  static std::uintptr_t id = 0;
  return ++id;
}

}  // namespace

TPngFolderPageSink::TPngFolderPageSink(std::filesystem::path folder) : FFolder(std::move(folder)) {}

void TPngFolderPageSink::BeginJob(StringView) {
  std::error_code ec;
  std::filesystem::create_directories(FFolder, ec);
  // Only a path that is still not a folder after the attempt raises, e.g. a file that already
  // holds the name.
  if (ec && !std::filesystem::is_directory(FFolder)) {
    throw EPrinter(u"Cannot create the printer's output folder \"" + FromUtf8(FFolder.string()) + u"\". " +
                   FromUtf8(ec.message()));
  }
}

std::filesystem::path TPngFolderPageSink::PageFile(Integer number) const {
  char name[32];
  // %04d pads to at least four digits: page 7 gives "page-0007.png", page 12345 gives
  // "page-12345.png".
  std::snprintf(name, sizeof name, "page-%04d.png", number);
  return FFolder / name;
}

void TPngFolderPageSink::DeliverPage(const TBitmap& page, Integer number) {
  // Whatever SaveToPng raises propagates to TPrinter::Deliver, which abandons the job.
  page.SaveToPng(FromUtf8(PageFile(number).string()));
}

// Every page was already written as it arrived.
void TPngFolderPageSink::EndJob(bool) {}

void TMemoryPageSink::BeginJob(StringView title) {
  // Starting a job discards earlier pages, so only the last job's pages are kept.
  FPages.clear();
  FTitle = String(title);
  FEnded = false;
  FAborted = false;
}

void TMemoryPageSink::DeliverPage(const TBitmap& page, Integer) {
  // The printer repaints the same bitmap for the next page, so the sink keeps its own copy.
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(page);
  FPages.push_back(std::move(copy));
}

void TMemoryPageSink::EndJob(bool aborted) {
  FEnded = true;
  FAborted = aborted;
}

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
  // A printer destroyed mid-job abandons it, so the sink still receives EndJob(true).
  if (FPrinting) Abort();
}

void TPrinter::StartPage() {
  // A fresh white page; the canvas keeps its pen, brush and font across the
  // pages of a job, as a job's drawing state does.
  std::fill(FPage->FSurface.Pixels.begin(), FPage->FSurface.Pixels.end(), 0x00FFFFFFu);
  // Returns the pen position to the origin for the new page, while colors and fonts are left as
  // they were.
  FCanvas->MoveTo(0, 0);
}

void TPrinter::BeginDoc() {
  if (FPrinting) throw EPrinter("Printing in progress");
  if (!FSink) throw EPrinter("The printer has no output folder or page sink");
  auto page = std::make_unique<TBitmap>();
  page->SetSize(FPageWidth, FPageHeight);
  page->SetPixelsPerInch(kPixelsPerInch);
  // A new canvas for each job, so drawing tools start from their defaults each job.
  FCanvas = std::make_unique<TCanvas>(&page->FSurface, true, kPixelsPerInch);
  FPage = std::move(page);
  FPageNumber = 1;
  StartPage();
  FSink->BeginJob(FTitle);
  FJobId = NextJobId();
  // Set last: if BeginJob throws, the printer is still not printing.
  FPrinting = true;
}

void TPrinter::Deliver() {
  try {
    FSink->DeliverPage(*FPage, FPageNumber);
  } catch (...) {
    // Abandon first so the sink hears EndJob(true) and the printer is idle before the error
    // leaves.
    Abort();
    throw;
  }
}

void TPrinter::NewPage() {
  if (!FPrinting) throw EPrinter("Printing not in progress");
  Deliver();
  // The number only advances after a successful delivery.
  ++FPageNumber;
  StartPage();
}

void TPrinter::EndDoc() {
  if (!FPrinting) throw EPrinter("Printing not in progress");
  Deliver();
  // Cleared before EndJob, so an exception from the sink still leaves the printer idle.
  FPrinting = false;
  FCanvas.reset();
  FPage.reset();
  FSink->EndJob(false);
}

void TPrinter::Abort() {
  // A no-op outside a job, so the destructor and Deliver can call it in any state.
  if (!FPrinting) return;
  FPrinting = false;
  FCanvas.reset();
  FPage.reset();
  FSink->EndJob(true);
}

TCanvas& TPrinter::Canvas() {
  if (!FPrinting) throw EPrinter("Printing not in progress");
  return *FCanvas;
}

void TPrinter::SetPageSize(Integer width, Integer height) {
  if (FPrinting) throw EPrinter("Cannot change the page size while printing");
  // Sizes below 1 clamp to 1: SetPageSize(0, -3) gives a 1×1 page.
  FPageWidth = width < 1 ? 1 : width;
  FPageHeight = height < 1 ? 1 : height;
}

void TPrinter::SetPageSink(std::unique_ptr<TPageSink> sink) {
  if (FPrinting) throw EPrinter("Cannot change the page sink while printing");
  FSink = std::move(sink);
}

void TPrinter::SetOutputFolder(const std::filesystem::path& folder) {
  // Replaces any earlier sink, including a memory sink.
  SetPageSink(std::make_unique<TPngFolderPageSink>(folder));
}

TPrinter& Printer() { return *PrinterSlot(); }

// The current printer is moved out of the slot first, and a null argument installs a fresh default
// printer instead.
ScopedPrinter::ScopedPrinter(std::unique_ptr<TPrinter> printer) : FSaved(std::move(PrinterSlot())) {
  PrinterSlot() = printer ? std::move(printer) : std::make_unique<TPrinter>();
}

// Overwriting the slot destroys the installed printer, whose destructor abandons any running job.
ScopedPrinter::~ScopedPrinter() { PrinterSlot() = std::move(FSaved); }

}  // namespace qmx
