// qmx cpuid: what the processor tells about itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <ostream>
#include <string>

#include "qmx/cpuid/cpuid.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/string.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// The identifiers of the feature bits, for the listing.
constexpr const char* kFeatureIds[32] = {
    "cpuft_fpu",     "cpuft_vme",   "cpuft_de",        "cpuft_pse",   "cpuft_tsc",     "cpuft_msr",
    "cpuft_pae",     "cpuft_mce",   "cpuft_cx8",       "cpuft_apic",  "cpuft_sepamd",  "cpuft_sep",
    "cpuft_mtrr",    "cpuft_pge",   "cpuft_mca",       "cpuft_cmov",  "cpuft_pat",     "cpuft_pse36",
    "cpuft_serial",  "cpuft_clflush", "cpuft_reserved1", "cpuft_dts", "cpuft_acpi",    "cpuft_mmx",
    "cpuft_xsr",     "cpuft_simd",  "cpuft_simd2",     "cpuft_ss",    "cpuft_reserved2", "cpuft_tm",
    "cpuft_ia64",    "cpuft_3dnow",
};

// Formats a register value as exactly eight upper-case hex digits, zero-padded, e.g. 0x306A9
// becomes "000306A9". The 12-byte buffer holds the eight digits and the terminator.
std::string Hex8(std::uint32_t v) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

// Formats with one decimal, e.g. 2394.46 becomes "2394.5". It is used both for the text line and
// as the bare JSON number.
std::string Mhz(Single v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
  return text;
}

// Text as a JSON string; control characters (the zero bytes a register may
// hold, say) as \u escapes.
std::string Json(StringView text) {
  std::string out = "\"";
  for (const char c : ToUtf8(text)) {
    // Converting to unsigned char makes UTF-8 continuation and lead bytes (0x80 and up) compare as
    // large values, so they pass through unchanged. Only bytes below 0x20 are escaped.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04X", u);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Text for the terminal: control characters shown as \xNN.
std::string Visible(StringView text) {
  // Unlike Json, quotes and backslashes are left as they are; only bytes below 0x20 change, e.g.
  // 0x1B becomes \x1B.
  std::string out;
  for (const char c : ToUtf8(text)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", u);
      out += esc;
    } else {
      out += c;
    }
  }
  return out;
}

// Everything RunCpuid gathers, filled before printing. `cpuid` and `error` decide whether the leaf
// fields are printed at all. `measured` and `period` come from --speed, and `mhz` is set only when
// measured.
struct Report {
  bool cpuid = false;
  String error;  // why the leaves could not be read
  String vendor, brand, serial;
  // `signature` is split into its fields by the CPU_* helpers when printed; `features` is shown
  // bit by bit against kFeatureIds.
  std::uint32_t signature = 0, features = 0, extended = 0;
  Integer brandId = 0;
  bool fdiv = false;
  Integer count = 0;
  bool measured = false;
  std::uint32_t period = 0;
  Single mhz = 0;
};

// The leaf fields are printed only when CPUID is supported and reading raised no error. The FDIV
// flaw and processor count are always printed, and the clock only with --speed.
void PrintText(const Report& r, std::ostream& out) {
  out << "CPUID               " << (r.cpuid ? "supported" : "not supported") << "\n";
  if (!r.error.empty()) out << "error               " << ToUtf8(r.error) << "\n";
  if (r.cpuid && r.error.empty()) {
    const std::uint32_t s = r.signature;
    out << "vendor              " << Visible(r.vendor) << "\n";
    out << "signature           " << Hex8(s) << "\n";
    out << "  type              " << CPU_Type(s) << (CPU_OverDrive(s) ? " (OverDrive)" : "") << "\n";
    out << "  family            " << CPU_Family(s) << "\n";
    out << "  extended family   " << CPU_ExFamily(s) << "\n";
    out << "  model             " << CPU_Model(s) << "\n";
    out << "  extended model    " << CPU_ExModel(s) << "\n";
    out << "  stepping          " << CPU_Stepping(s) << "\n";
    out << "brand id            " << r.brandId << "\n";
    out << "brand               " << Visible(r.brand) << "\n";
    out << "serial number       " << ToUtf8(r.serial) << "\n";
    out << "feature set         " << Hex8(r.features) << "\n";
    // One line per feature bit 0 to 31, marked [x] when set. The 16-wide id column fits the
    // longest id (15 characters), and the padded prefix of 26 characters fits the 32-byte buffer.
    for (int bit = 0; bit < 32; ++bit) {
      char line[32];
      std::snprintf(line, sizeof line, "  %s %2d %-16s ", ((r.features >> bit) & 1u) ? "[x]" : "[ ]", bit,
                    kFeatureIds[bit]);
      out << line << ToUtf8(CPUFeatureNames[bit]) << "\n";
    }
    out << "extended features   " << Hex8(r.extended) << "\n";
  }
  out << "FDIV flaw           " << (r.fdiv ? "present" : "absent") << "\n";
  out << "processors          " << r.count << "\n";
  if (r.measured) out << "clock               " << Mhz(r.mhz) << " MHz (measured over " << r.period << " ms)\n";
}

// Writes the same fields under the same conditions as PrintText, as one JSON object on one line.
// The signature and feature sets are hex strings; the other fields are numbers or booleans.
void PrintJson(const Report& r, std::ostream& out) {
  out << "{\"cpuid\": " << (r.cpuid ? "true" : "false");
  if (!r.error.empty()) out << ", \"error\": " << Json(r.error);
  if (r.cpuid && r.error.empty()) {
    const std::uint32_t s = r.signature;
    out << ", \"vendor\": " << Json(r.vendor) << ", \"signature\": \"" << Hex8(s) << "\""
        << ", \"type\": " << CPU_Type(s) << ", \"overDrive\": " << (CPU_OverDrive(s) ? "true" : "false")
        << ", \"family\": " << CPU_Family(s) << ", \"extendedFamily\": " << CPU_ExFamily(s)
        << ", \"model\": " << CPU_Model(s) << ", \"extendedModel\": " << CPU_ExModel(s)
        << ", \"stepping\": " << CPU_Stepping(s) << ", \"brandId\": " << r.brandId
        << ", \"brand\": " << Json(r.brand) << ", \"serialNumber\": " << Json(r.serial)
        << ", \"featureSet\": \"" << Hex8(r.features) << "\", \"features\": [";
    for (int bit = 0; bit < 32; ++bit) {
      // A comma separator goes before every element except the first, so the array has no trailing
      // comma.
      out << (bit == 0 ? "" : ", ") << "{\"bit\": " << bit << ", \"id\": \"" << kFeatureIds[bit]
          << "\", \"name\": " << Json(CPUFeatureNames[bit])
          << ", \"present\": " << (((r.features >> bit) & 1u) ? "true" : "false") << "}";
    }
    out << "], \"extendedFeatureSet\": \"" << Hex8(r.extended) << "\"";
  }
  out << ", \"fdivFlaw\": " << (r.fdiv ? "true" : "false") << ", \"processors\": " << r.count;
  if (r.measured) out << ", \"clockMHz\": " << Mhz(r.mhz) << ", \"periodMs\": " << r.period;
  out << "}\n";
}

// Parses the arguments fully before querying the processor, so a usage error exits 2 without
// running CPUID or the speed measurement.
int RunCpuid(const Args& args, std::ostream& out, std::ostream& err) {
  bool json = false;
  Report r;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      json = true;
    } else if (a == "--speed") {
      // --speed alone measures over 200 ms.
      r.measured = true;
      r.period = 200;
      // The next argument is taken as the period only when it is non-empty and does not start with
      // '-', so "--speed --json" keeps 200 and still sets JSON output.
      if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-') {
        const std::string& ms = args[++i];
        char* end = nullptr;
        const unsigned long v = std::strtoul(ms.c_str(), &end, 10);
        // Rejects trailing text ("250ms"), zero, values above 60000 (including strtoul's overflow
        // result) and a leading '+' or space, which strtoul itself would accept. For example,
        // "250" gives a period of 250.
        if (*end != '\0' || v < 1 || v > 60000 || ms[0] == '+' || ms[0] == ' ') {
          err << "qmx cpuid: --speed takes a period of 1 to 60000 ms, not '" << ms << "'\n";
          return 2;
        }
        r.period = static_cast<std::uint32_t>(v);
      }
    } else {
      err << "qmx cpuid: unknown argument '" << a << "' (see qmx cpuid --help)\n";
      return 2;
    }
  }

  // Any standard exception from the queries ends with exit 1 and nothing on standard output. A
  // CPUID error while reading the leaves is instead kept in r.error, and the FDIV check, count and
  // speed still run.
  try {
    r.cpuid = CPU_IDSupport();
    if (r.cpuid) {
      try {
        r.vendor = CPU_VendorString();
        r.signature = CPU_Signature();
        r.features = CPU_FeatureSet();
        r.brandId = CPU_BrandID();
        r.serial = CPU_SerialNumber();
        r.brand = CPU_MarketName();
        // Read in this order; when one call throws, the fields after it keep their defaults. None
        // of them is printed, because the error is set.
        r.extended = CPU_ExtendedFeatureSet();
      } catch (const EQMXCpuIdError& e) {
        r.error = e.Message();
      }
    }
    r.fdiv = CPU_FDIVBugPresent();
    r.count = CPU_Count();
    // The measurement runs only on request, since it keeps the processor busy for the whole
    // period.
    if (r.measured) r.mhz = CPU_Speed(r.period);
  } catch (const std::exception& e) {
    err << "qmx cpuid: " << DescribeError(e) << "\n";
    return 1;
  }
  if (json) {
    PrintJson(r, out);
  } else {
    PrintText(r, out);
  }
  // Flushed so that a failed write shows in `out`'s state before the check below.
  out.flush();
  if (!out) {
    err << "qmx cpuid: cannot write to standard output\n";
    return 1;
  }
  return 0;
}

}  // namespace

QMX_COMMAND("cpuid", "show what the processor tells about itself",
            "usage: qmx cpuid [--speed [MS]] [--json]\n\n"
            "Prints whether the processor offers CPUID and, if so, its vendor, its\n"
            "signature with type, family, model and stepping fields (each on its own;\n"
            "no combined family is formed), the brand id and brand name, the serial\n"
            "number (EAX, EDX, ECX of leaf 1), each bit of the feature set with its\n"
            "name and the extended feature set; then whether the floating-point unit\n"
            "shows the FDIV flaw and the number of logical processors.\n\n"
            "--speed measures the clock rate against the time-stamp counter over MS\n"
            "milliseconds (1 to 60000, default 200), busy and at the highest priority\n"
            "the system grants. --json prints the same as one JSON object.\n",
            &RunCpuid);

}  // namespace qmx::tool
