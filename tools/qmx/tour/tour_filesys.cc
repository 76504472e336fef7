// Tour step: path names, the drive table and file operations with progress.
#include <filesystem>
#include <fstream>
#include <string>

#include "qmx/filesys/file_info.h"
#include "qmx/filesys/file_operations.h"
#include "qmx/filesys/paths.h"
#include "qmx/platform/path_mapper.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

void RunFileSystemStep(TourContext& tour) {
  std::string report = "Paths, drives and file operations\n\n";
  // Each note goes both to the tour output and to report, which is written to filesys.txt at the
  // end.
  auto note = [&](const std::string& line) {
    tour.Line(line);
    report += line + "\n";
  };

  // Names only: no file is touched.
  const String sample = u"C:\\Program Files\\Tools\\App\\file.tar.gz";
  // These calls work on the text of the name only.
  note("sample name            : " + ToUtf8(sample));
  // StripExtension cuts only the part from the last dot, so file.tar.gz keeps .tar.
  note("StripExtension         : " + ToUtf8(StripExtension(sample)));
  note("StripPath              : " + ToUtf8(StripPath(sample)));
  note("ParentDir              : " + ToUtf8(ParentDir(sample)));
  // The sample has 38 characters. Replacing Program Files by .. gives 27, within the limit of 30,
  // so Tools and App are kept.
  note("AbridgeFilePath(.., 30): " + ToUtf8(AbridgeFilePath(sample, 30)));
  note("InsertBeforeFileExt _1 : " + ToUtf8(InsertBeforeFileExt(u"_1", sample)));
  tour.Check(StripExtension(sample) == u"C:\\Program Files\\Tools\\App\\file.tar", "the extension is the last dot on");
  tour.Check(AbridgeFilePath(sample, 30) == u"C:\\..\\Tools\\App\\file.tar.gz",
             "abridging collapses folders from the front until the name is short enough");
  // A blank in a folder name is enough to fail the 8.3 test.
  tour.Check(IsDOS83Path(u"C:\\DIR\\FILE.EXT") && !IsDOS83Path(u"C:\\MY DIR\\F.TXT"), "8.3 names are recognised");

  // A folder of the tour mapped as drive T:, used with drive names.
  const std::filesystem::path root = tour.Folder() / "filesys-drive";
  // Removing the folder first makes every run start from the same two files.
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "Source" / "Sub");
  // Readme.txt gets 8 bytes, the size checked after the refused self-copy; Data.bin gets 20000.
  std::ofstream(root / "Source" / "Readme.txt") << "read me\n";
  std::ofstream(root / "Source" / "Sub" / "Data.bin") << std::string(20000, 'd');
  // T: stays mapped to root as long as drive lives, which is the rest of the step.
  TScopedDriveMapping drive(u'T', root.string());
  note("T: is " + root.string());

  int feedbackCalls = 0;
  Integer files = 0;
  // The lower-case source and the mixed-case target test drive and path names regardless of case.
  // The callback counts its calls and keeps the last file count it was given.
  CopyFileTree(u"t:\\source", u"T:\\Copy", true, [&](Integer, Integer, const String&, Integer n) {
    ++feedbackCalls;
    files = n;
  });
  note("CopyFileTree t:\\source -> T:\\Copy: " + std::to_string(files) + " files, " +
       std::to_string(feedbackCalls) + " progress calls");
  tour.Check(files == 2, "the tree copy started two files");
  // 20000 bytes in 8 KiB blocks: 5 calls for the copy, 1 after it; the
  // small file 3 + 1.
  tour.Check(feedbackCalls == 10, "every block and every finished file reports progress");
  // The name is given in lower case and without the Sub folder. The check expects the file found
  // in Sub, with the folders in upper case and the file name in its own case.
  const String found = FileDetect(u"T:\\Copy\\data.bin");
  note("FileDetect T:\\Copy\\data.bin = " + ToUtf8(found));
  tour.Check(found == u"T:\\COPY\\SUB\\Data.bin", "the search finds the file in a subfolder");
  note("CountFiles T:\\Copy\\*.* (recursive) = " + std::to_string(CountFiles(u"T:\\Copy\\*.*", true, nullptr)));
  note("DOSToWinPath t:\\copy\\sub = " + ToUtf8(DOSToWinPath(u"t:\\copy\\sub")));
  tour.Check(DOSToWinPath(u"t:\\copy\\sub") == u"T:\\Copy\\Sub", "long names come back in their own letter case");
  // Source and target differ only in case, so they are the same file. -2 marks the refusal, and
  // the file must still be 8 bytes.
  const Integer self = FileCopyFeedBk(u"T:\\Copy\\Readme.txt", u"t:\\COPY\\README.TXT", false, nullptr);
  note("FileCopyFeedBk onto itself = " + std::to_string(self));
  tour.Check(self == -2 && std::filesystem::file_size(root / "Copy" / "Readme.txt") == 8,
             "a file copied onto itself is refused and stays intact");
  // The count and the long name are taken again here because the tree is deleted on the next line
  // and the table still needs them.
  const Integer counted = CountFiles(u"T:\\Copy\\*.*", true, nullptr);
  const String longName = DOSToWinPath(u"t:\\copy\\sub");
  // DelDirTree gives the empty text on success and otherwise the path where it stopped, which the
  // table shows.
  const String failed = DelDirTree(u"T:\\Copy");
  tour.Check(failed.empty() && !std::filesystem::exists(root / "Copy"), "the copied tree is deleted again");
  tour.Table({"File operations on drive T:",
              {"operation", "result"},
              {{"CopyFileTree t:\\source -> T:\\Copy",
                std::to_string(files) + " files, " + std::to_string(feedbackCalls) + " progress calls"},
               {"FileDetect T:\\Copy\\data.bin", ToUtf8(found)},
               {"CountFiles T:\\Copy\\*.*, recursive", std::to_string(counted)},
               {"DOSToWinPath t:\\copy\\sub", ToUtf8(longName)},
               {"FileCopyFeedBk onto itself", std::to_string(self) + " (refused)"},
               {"DelDirTree T:\\Copy", failed.empty() ? std::string("deleted") : "stopped at " + ToUtf8(failed)}}});
  tour.WriteFile("filesys.txt", report);
}

}  // namespace

// Registers RunFileSystemStep under the number 110 with its title.
QMX_TOUR_STEP(110, "Paths, drives and file operations", &RunFileSystemStep);

}  // namespace qmx::tool
