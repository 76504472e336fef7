// The printer: a print job of pages drawn on a printer canvas at 300 pixels
// per inch, delivered page by page to a page sink.
//
// A job runs `BeginDoc`, drawing on `Canvas()`, `NewPage` between pages and
// `EndDoc`. Each finished page goes to the printer's sink: PNG files in a
// folder (`TPngFolderPageSink`, one file per page) or memory
// (`TMemoryPageSink`). A new printer writes PNG files into the folder named
// with `SetOutputFolder`; without a folder or another sink, `BeginDoc`
// raises `EPrinter`. Tests put their own printer in place with
// `ScopedPrinter`.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "qmx/platform/bitmap.h"
#include "qmx/platform/canvas.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/scalar_types.h"
#include "qmx/platform/string.h"

namespace qmx {

// A printer operation that cannot be done in the printer's present state,
// or a page that could not be delivered.
QMX_DECLARE_EXCEPTION(EPrinter, Exception);

// Where the printed pages go.
class TPageSink {
 public:
  virtual ~TPageSink() = default;
  // A job with `title` starts.
  virtual void BeginJob(StringView title) = 0;
  // Page `number` (from 1) is finished. Errors raise.
  virtual void DeliverPage(const TBitmap& page, Integer number) = 0;
  // The job ended normally (`aborted` false) or was abandoned.
  virtual void EndJob(bool aborted) = 0;
};

// Writes page n as "page-NNNN.png" (n with at least four digits) into a
// folder, which is created when missing.
class TPngFolderPageSink : public TPageSink {
 public:
  explicit TPngFolderPageSink(std::filesystem::path folder);
  void BeginJob(StringView title) override;
  void DeliverPage(const TBitmap& page, Integer number) override;
  void EndJob(bool aborted) override;

  const std::filesystem::path& Folder() const { return FFolder; }
  // The file a page of the given number is written to.
  std::filesystem::path PageFile(Integer number) const;

 private:
  std::filesystem::path FFolder;
};

// Keeps copies of the pages of the last job.
class TMemoryPageSink : public TPageSink {
 public:
  void BeginJob(StringView title) override;
  void DeliverPage(const TBitmap& page, Integer number) override;
  void EndJob(bool aborted) override;

  const std::vector<std::unique_ptr<TBitmap>>& Pages() const { return FPages; }
  const String& Title() const { return FTitle; }
  bool Ended() const { return FEnded; }
  bool Aborted() const { return FAborted; }

 private:
  std::vector<std::unique_ptr<TBitmap>> FPages;
  String FTitle;
  bool FEnded = false;
  bool FAborted = false;
};

class TPrinter {
 public:
  static constexpr Integer kPixelsPerInch = 300;
  // A4 at 300 pixels per inch.
  static constexpr Integer kDefaultPageWidth = 2480;
  static constexpr Integer kDefaultPageHeight = 3508;

  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // Starts a job on a fresh white page. Raises EPrinter when a job is
  // running or there is no sink.
  void BeginDoc();
  // Delivers the current page and starts a fresh one. EPrinter outside a job.
  void NewPage();
  // Delivers the last page and ends the job. EPrinter outside a job. When
  // the sink fails to take the page the job is abandoned and the error
  // propagates.
  void EndDoc();
  // Abandons the job without delivering the current page.
  void Abort();

  bool Printing() const { return FPrinting; }
  // The number of the page being drawn (from 1); 0 outside a job.
  Integer PageNumber() const { return FPrinting ? FPageNumber : 0; }

  // The canvas of the current page; flagged as the printer's canvas. Raises
  // EPrinter outside a job.
  TCanvas& Canvas();
  // The device the canvas draws on: a number that identifies the running
  // job, 0 outside a job.
  std::uintptr_t Handle() const { return FPrinting ? FJobId : 0; }

  Integer PageWidth() const { return FPageWidth; }
  Integer PageHeight() const { return FPageHeight; }
  // The page size in pixels, for the next job; EPrinter during a job, sizes
  // below 1 count as 1.
  void SetPageSize(Integer width, Integer height);
  Integer PixelsPerInch() const { return kPixelsPerInch; }

  const String& Title() const { return FTitle; }
  void SetTitle(String title) { FTitle = std::move(title); }

  // The sink for the next job; EPrinter during a job.
  void SetPageSink(std::unique_ptr<TPageSink> sink);
  // Pages go as PNG files into `folder` (TPngFolderPageSink).
  void SetOutputFolder(const std::filesystem::path& folder);
  TPageSink* PageSink() const { return FSink.get(); }

 private:
  void StartPage();
  void Deliver();

  std::unique_ptr<TPageSink> FSink;
  std::unique_ptr<TBitmap> FPage;
  std::unique_ptr<TCanvas> FCanvas;
  Integer FPageWidth = kDefaultPageWidth;
  Integer FPageHeight = kDefaultPageHeight;
  Integer FPageNumber = 0;
  bool FPrinting = false;
  String FTitle;
  std::uintptr_t FJobId = 0;
};

// The process's printer.
TPrinter& Printer();

// Puts `printer` in place as the process's printer for the lifetime of the
// object, then restores the previous one.
class ScopedPrinter {
 public:
  explicit ScopedPrinter(std::unique_ptr<TPrinter> printer);
  ~ScopedPrinter();
  ScopedPrinter(const ScopedPrinter&) = delete;
  ScopedPrinter& operator=(const ScopedPrinter&) = delete;

 private:
  std::unique_ptr<TPrinter> FSaved;
};

}  // namespace qmx
