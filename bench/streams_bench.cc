// The stream readers over whole data files, against their anchors.
//
//   ReadLnStream over a 64 MiB file of CR LF lines (mode 0: the CR LF goes),
//     through a file stream and through a memory stream loaded from the
//     file (the loading is timed too)
//                          against std::getline on an std::ifstream of the
//                          same file, dropping the CR as well
//   ReadLnStream through a file stream over files of 1 MiB, 8 MiB, 64 MiB
//     and 100 MB of the same kind of lines (the size is the argument)
//                          against std::getline on an std::ifstream of each
//   TextFile::ReadLn over the same file (Windows-1252, into one reused
//     String, and as a fresh String per line)
//                          against the same std::getline loop
//   ReadLnStream over the same bytes already in a memory stream
//                          against std::getline on an std::istringstream
//   ReadStreamUntil for a marker 100 bytes before the end of 64 MiB
//                          against std::string_view::find over the same
//                          bytes plus a copy of the text up to the marker
//   ReadNextTagInStream over a 16 MiB generated document, element by element
//                          against a plain splitter (find "<", ">" and the
//                          closing tag in a string_view) over the same bytes
//
// Every pair is checked to agree (lines, bytes, positions, tags) before it
// is timed. The files live in the temporary folder and are removed at exit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "qmx/platform/stream.h"
#include "qmx/platform/string.h"
#include "qmx/platform/text_file.h"
#include "qmx/streams/stream_io.h"
#include "qmx/streams/tag_reader.h"

namespace {

constexpr std::size_t kLinesSize = 64u << 20;
constexpr std::size_t kUntilSize = 64u << 20;
constexpr std::size_t kDocSize = 16u << 20;

void Require(bool ok, const char* what) {
  if (!ok) {
    std::cerr << "streams_bench: " << what << "\n";
    std::abort();
  }
}

class BenchFiles {
 public:
  BenchFiles() {
    dir_ = std::filesystem::temp_directory_path() / ("qmx_streams_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  ~BenchFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path Path(const char* name) const { return dir_ / name; }

 private:
  std::filesystem::path dir_;
};

BenchFiles& Files() {
  static BenchFiles files;
  return files;
}

// Data-file lines of 20..120 characters: numbers, tabs and a label.
struct LinesFile {
  std::filesystem::path path;
  std::size_t lines = 0;
  std::size_t textBytes = 0;  // without line ends
};

LinesFile MakeLinesFile(const char* name, std::size_t size) {
  LinesFile f;
  f.path = Files().Path(name);
  std::mt19937 rng(42);
  std::string data;
  data.reserve(size + 256);
  const char alphabet[] = "0123456789.-+eE\tabcdefghijklmnopqrstuvwxyz ";
  while (data.size() < size) {
    const std::size_t n = 20 + rng() % 101;
    for (std::size_t i = 0; i < n; ++i) data.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
    data += "\r\n";
    ++f.lines;
    f.textBytes += n;
  }
  std::ofstream(f.path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  return f;
}

const LinesFile& Lines() {
  static const LinesFile file = MakeLinesFile("lines.txt", kLinesSize);
  return file;
}

// A file of about `size` bytes of the same lines, made once per size.
const LinesFile& LinesOfSize(std::size_t size) {
  static std::map<std::size_t, LinesFile> files;
  auto it = files.find(size);
  if (it == files.end()) {
    it = files.emplace(size, MakeLinesFile(("lines-" + std::to_string(size) + ".txt").c_str(), size)).first;
  }
  return it->second;
}

qmx::String PathText(const std::filesystem::path& p) { return qmx::FromUtf8(p.string()); }

void CountLines(qmx::TStream& s, std::size_t& lines, std::size_t& chars) {
  bool eos = false;
  for (;;) {
    const qmx::String line = qmx::ReadLnStream(s, eos, 0);
    if (eos) {
      // The last call meets the end; a cut-off last line would count too.
      if (!line.empty()) {
        ++lines;
        chars += line.size();
      }
      return;
    }
    ++lines;
    chars += line.size();
  }
}

// ReadLnStream through a file stream over `f`, every line counted.
void TimeReadLnStreamFile(benchmark::State& state, const LinesFile& f, std::size_t size) {
  for (auto _ : state) {
    qmx::TFileStream s(PathText(f.path), qmx::fmOpenRead);
    std::size_t lines = 0, chars = 0;
    CountLines(s, lines, chars);
    Require(lines == f.lines && chars == f.textBytes, "ReadLnStream (file) disagrees");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Reads `in` to its end with std::getline, a trailing CR dropped from each
// line; returns the lines and characters seen.
std::pair<std::size_t, std::size_t> CountGetlineLines(std::istream& in) {
  std::string line;
  std::size_t lines = 0, chars = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++lines;
    chars += line.size();
  }
  return {lines, chars};
}

// std::getline on an std::ifstream of `f`, the CR dropped too.
void TimeGetline(benchmark::State& state, const LinesFile& f, std::size_t size) {
  for (auto _ : state) {
    std::ifstream in(f.path, std::ios::binary);
    const auto [lines, chars] = CountGetlineLines(in);
    Require(lines == f.lines && chars == f.textBytes, "std::getline disagrees");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_ReadLnStream_FileStream(benchmark::State& state) { TimeReadLnStreamFile(state, Lines(), kLinesSize); }

void BM_ReadLnStream_FileStreamSized(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  TimeReadLnStreamFile(state, LinesOfSize(size), size);
}

void BM_Getline_AnchorSized(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  TimeGetline(state, LinesOfSize(size), size);
}

void BM_ReadLnStream_MemoryStream(benchmark::State& state) {
  const LinesFile& f = Lines();
  for (auto _ : state) {
    qmx::TMemoryStream s;
    s.LoadFromFile(PathText(f.path));
    std::size_t lines = 0, chars = 0;
    CountLines(s, lines, chars);
    Require(lines == f.lines && chars == f.textBytes, "ReadLnStream (memory) disagrees");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLinesSize));
}

// TextFile::ReadLn into one String that every line reuses (the way
// std::getline reuses its std::string), or a fresh String per line.
void BM_TextFile_ReadLn(benchmark::State& state) {
  const LinesFile& f = Lines();
  const bool reuse = state.range(0) != 0;
  for (auto _ : state) {
    qmx::TextFile file(PathText(f.path));
    file.Reset();
    std::size_t lines = 0, chars = 0;
    qmx::String line;
    while (!file.Eof()) {
      if (reuse) {
        file.ReadLn(line);
      } else {
        line = file.ReadLn();
      }
      ++lines;
      chars += line.size();
    }
    file.Close();
    Require(lines == f.lines && chars == f.textBytes, "TextFile::ReadLn disagrees");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLinesSize));
}

// The same lines from memory: the file already loaded into a memory stream,
// against std::getline on an std::istringstream of the same bytes.
void BM_ReadLnStream_Preloaded(benchmark::State& state) {
  const LinesFile& f = Lines();
  qmx::TMemoryStream s;
  s.LoadFromFile(PathText(f.path));
  for (auto _ : state) {
    s.SetPosition(0);
    std::size_t lines = 0, chars = 0;
    CountLines(s, lines, chars);
    Require(lines == f.lines && chars == f.textBytes, "ReadLnStream (preloaded) disagrees");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLinesSize));
}

void BM_GetlineFromMemory_Anchor(benchmark::State& state) {
  const LinesFile& f = Lines();
  std::ifstream file(f.path, std::ios::binary);
  std::istringstream in(std::string(std::istreambuf_iterator<char>(file), {}));
  for (auto _ : state) {
    in.clear();
    in.seekg(0);
    const auto [lines, chars] = CountGetlineLines(in);
    Require(lines == f.lines && chars == f.textBytes, "std::getline (memory) disagrees");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLinesSize));
}

void BM_Getline_Anchor(benchmark::State& state) { TimeGetline(state, Lines(), kLinesSize); }

// 64 MiB of text with the marker 100 bytes before the end.
const std::string& UntilData() {
  static const std::string data = [] {
    std::string d(kUntilSize, ' ');
    std::mt19937 rng(7);
    // Text with many near-misses: "</dat" and "</DATA " but no "</data>".
    const char* words[] = {"alpha ", "</dat ", "</DATA ", "<data> ", "line\r\n", "42 "};
    std::size_t at = 0;
    while (at < kUntilSize) {
      const char* w = words[rng() % 6];
      for (const char* p = w; *p != 0 && at < kUntilSize; ++p) d[at++] = *p;
    }
    d.replace(kUntilSize - 100, 7, "</DaTa>");
    return d;
  }();
  return data;
}

const std::filesystem::path& UntilFile() {
  static const std::filesystem::path path = [] {
    const auto p = Files().Path("until.txt");
    const std::string& d = UntilData();
    std::ofstream(p, std::ios::binary).write(d.data(), static_cast<std::streamsize>(d.size()));
    return p;
  }();
  return path;
}

void BM_ReadStreamUntil_MemoryStream(benchmark::State& state) {
  qmx::TStringStream s{std::string_view(UntilData())};
  for (auto _ : state) {
    s.SetPosition(0);
    int status = -1;
    const qmx::String text = qmx::ReadStreamUntil(s, u"</data>", status);
    Require(status == 0 && text.size() == kUntilSize - 93 && s.Position() == static_cast<std::int64_t>(kUntilSize - 93),
            "ReadStreamUntil (memory) disagrees");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUntilSize));
}

void BM_ReadStreamUntil_FileStream(benchmark::State& state) {
  const auto& path = UntilFile();
  for (auto _ : state) {
    qmx::TFileStream s(PathText(path), qmx::fmOpenRead);
    int status = -1;
    const qmx::String text = qmx::ReadStreamUntil(s, u"</data>", status);
    Require(status == 0 && text.size() == kUntilSize - 93 && s.Position() == static_cast<std::int64_t>(kUntilSize - 93),
            "ReadStreamUntil (file) disagrees");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUntilSize));
}

void BM_StringFind_Anchor(benchmark::State& state) {
  const std::string_view data(UntilData());
  for (auto _ : state) {
    const std::size_t at = data.find("</DaTa>");
    std::string text(data.substr(0, at + 7));
    Require(at + 7 == kUntilSize - 93, "find disagrees");
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUntilSize));
}

// A 16 MiB document of small elements, comments and text between them.
const std::string& Document() {
  static const std::string doc = [] {
    std::string d;
    d.reserve(kDocSize + 256);
    std::mt19937 rng(11);
    int i = 0;
    while (d.size() < kDocSize) {
      switch (rng() % 4) {
        case 0: d += "<pt x=\"" + std::to_string(rng() % 1000) + "\" y=\"" + std::to_string(rng() % 1000) + "\"/>\r\n"; break;
        case 1: d += "<line color=\"red\">from <b>" + std::to_string(i) + "</b> to " + std::to_string(rng()) + "</line>\r\n"; break;
        case 2: d += "<!-- element " + std::to_string(i) + " -->\r\n"; break;
        case 3: d += "<Label font=\"Arial\" size=10>The quick brown fox jumps over the lazy dog</LABEL>\r\n"; break;
      }
      ++i;
    }
    return d;
  }();
  return doc;
}

// The anchor: the same elements split by plain searches, without the
// reader's case folding, text conversion or stream positioning.
std::size_t SplitDocument(std::string_view doc) {
  std::size_t elements = 0, at = 0;
  for (;;) {
    const std::size_t open = doc.find('<', at);
    if (open == std::string_view::npos) return elements;
    const std::size_t close = doc.find('>', open);
    if (close == std::string_view::npos) return elements;
    at = close + 1;
    if (doc[open + 1] == '!') continue;
    ++elements;
    if (doc[close - 1] == '/') continue;
    std::string_view tag = doc.substr(open + 1, close - open - 1);
    std::string name(tag.substr(0, tag.find(' ')));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The document spells its closing tags in lower case, except LABEL.
    const std::size_t end = doc.find(name == "label" ? std::string("</LABEL>") : "</" + name + ">", at);
    std::string content(doc.substr(at, end - at));
    benchmark::DoNotOptimize(content.data());
    at = end + name.size() + 3;
  }
}

void BM_ReadNextTagInStream(benchmark::State& state) {
  const std::string& doc = Document();
  qmx::TStringStream s{std::string_view(doc)};
  const qmx::TStrArray tags = {u"pt", u"line", u"label", u"other"};
  const std::size_t expected = SplitDocument(doc);
  for (auto _ : state) {
    s.SetPosition(0);
    std::size_t elements = 0;
    qmx::String attributes, content;
    while (s.Position() < s.Size()) {
      if (qmx::ReadNextTagInStream(s, tags, attributes, content) != 3) ++elements;
    }
    Require(elements == expected, "ReadNextTagInStream disagrees with the splitter");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_SplitDocument_Anchor(benchmark::State& state) {
  const std::string& doc = Document();
  for (auto _ : state) benchmark::DoNotOptimize(SplitDocument(doc));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

BENCHMARK(BM_Getline_Anchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLnStream_MemoryStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLnStream_FileStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Getline_AnchorSized)->Arg(1 << 20)->Arg(8 << 20)->Arg(64 << 20)->Arg(100000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLnStream_FileStreamSized)->Arg(1 << 20)->Arg(8 << 20)->Arg(64 << 20)->Arg(100000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextFile_ReadLn)->ArgName("reuse")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetlineFromMemory_Anchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLnStream_Preloaded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringFind_Anchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStreamUntil_MemoryStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStreamUntil_FileStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitDocument_Anchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNextTagInStream)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
