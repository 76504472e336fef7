/*
 * Runs the universal save dialog component. Execute repeats passes until a name is accepted or the
 * user gives up. In each pass the name comes from a platform save dialog, which RunStandardDialog
 * builds, or from the OnFileSelect handler. The pass then checks the folder against ForbiddenDir
 * and checks the file for overwriting, and goes round again when a reply asks for a new choice.
 * RunStandardDialog configures the platform dialog from attributes read out of FParams. It holds
 * that dialog in SDiag for its own pass only, so SaveDiagTypeChange acts only while it runs. The
 * ExtractParamAs functions parse attribute values; the double reader walks a state table, then
 * hands its text to ConvertNumberText.
 */
#include "qmx/filesys/save_dialog.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "qmx/filesys/paths.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/locale_case.h"
#include "qmx/streams/tag_reader.h"
#include "qmx/strings/words.h"

namespace qmx {

namespace {

// The number text that the double reader collected, converted as a
// decimal literal. Values beyond the double range become ±infinity (the
// caller limits them) or 0.
double ConvertNumberText(std::string text) {
  // ExtractParamAsDouble also collects the leading blanks it reads in its start state, so they are
  // removed here before parsing.
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  text.erase(0, start);
  // A dangling exponent marker ("2E", "2E-") is dropped: the number before
  // it stands.
  if (!text.empty() && (text.back() == '+' || text.back() == '-') && text.size() >= 2 &&
      text[text.size() - 2] == 'E')
    text.pop_back();
  // Together with the step above, "2E-" loses '-' and then 'E', leaving "2".
  if (!text.empty() && text.back() == 'E') text.pop_back();
  // A trailing separator gets a zero digit, so "5." becomes "5.0".
  if (!text.empty() && text.back() == '.') text += '0';
  bool negative = false;
  std::size_t i = 0;
  // The sign is taken off by hand because std::from_chars does not accept a leading '+'. The value
  // is negated at the end.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  double value = 0;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  // On any error from_chars leaves value unchanged, so it is still 0 after a failure.
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    // Overflow or underflow: tell them apart by the decimal exponent of the
    // first significant digit.
    long long exponent = 0;
    const std::size_t e = text.find('E', i);
    if (e != std::string::npos) {
      std::size_t k = e + 1;
      const bool expNegative = k < text.size() && text[k] == '-';
      if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
      // Exponent stops growing at 100000, which keeps exponent + position far from overflow.
      for (; k < text.size() && exponent < 100000; ++k) exponent = exponent * 10 + (text[k] - '0');
      if (expNegative) exponent = -exponent;
    }
    const std::string mantissa = text.substr(i, e == std::string::npos ? std::string::npos : e - i);
    const std::size_t dot = mantissa.find('.');
    const std::size_t intDigits = dot == std::string::npos ? mantissa.size() : dot;
    const std::size_t firstNonZero = mantissa.find_first_of("123456789");
    long long position = 0;  // the decimal exponent of the first significant digit, plus one
    // Position counts from the decimal point. "123.4" gives 3 (1.234e2, plus one). "0.005" gives
    // -(4 - 1 - 1) = -2 (5e-3, plus one). An all-zero mantissa keeps 0.
    if (firstNonZero != std::string::npos)
      position = firstNonZero < intDigits ? static_cast<long long>(intDigits - firstNonZero)
                                          : -static_cast<long long>(firstNonZero - intDigits - 1);
    // A positive sum means overflow. "1E500" gives 500 + 1 > 0, so infinity. "1E-500" gives -499,
    // so 0.
    value = exponent + position > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || end != last) {
    // Text that from_chars rejects, or reads only in part, gives 0.
    value = 0;
  }
  return negative ? -value : value;
}

}  // namespace

TUnivSaveDialog::TUnivSaveDialog(TComponent* owner) : TCommonDialog(owner) {}

String TUnivSaveDialog::ExtractParamAsString(StringView parName) const { return ScanForXMLAttrib(FParams, parName); }

// The integer and double readers both rely on this raise, so they never see an empty value.
String TUnivSaveDialog::RequiredParam(StringView parName) const {
  String value = ExtractParamAsString(parName);
  if (value.empty())
    RaiseError<EQMXFileSysError>(String(parName) + u" is not specified in property Parameters");
  return value;
}

Integer TUnivSaveDialog::ExtractParamAsInt(StringView parName) const {
  const String value = RequiredParam(parName);
  // The skip below leaves at least the last character, so value[i] stays in range. "   " stops on
  // its last blank and gives 0.
  std::size_t i = 0;
  while (i + 1 < value.size() && value[i] == u' ') ++i;
  bool negative = false;
  if (value[i] == u'+' || value[i] == u'-') negative = value[i++] == u'-';
  // Digits beyond the Integer range saturate rather than wrap.
  std::int64_t n = 0;
  // Saturating at 2^31 keeps n * 10 + digit far from int64 overflow, and -2147483648 stays exact
  // after negation. "99999999999" stops at 2147483648, and the clamp lowers it to the Integer
  // maximum.
  constexpr std::int64_t kCap = std::int64_t{1} << 31;
  for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i)
    n = std::min(kCap, n * 10 + (value[i] - u'0'));
  if (negative) n = -n;
  return static_cast<Integer>(std::clamp<std::int64_t>(n, std::numeric_limits<Integer>::min(),
                                                       std::numeric_limits<Integer>::max()));
}

double TUnivSaveDialog::ExtractParamAsDouble(StringView parName) const {
  const String value = RequiredParam(parName);
  // Character classes: separator, blank, sign, digit, E, other.
  enum { S, B, G, D, E, O };
  constexpr int kEnd = 0, kFail = -1;
  // Rows are states (row 0 unused, 1 the start) and columns are the classes above. A value of 1 or
  // more is the next state. kEnd stops and keeps what was collected; kFail makes the result 0. For
  // "1,000.5", '1' leads 1→3, ',' leads 3→4, the digits lead to 5, and then '.' in state 5 fails.
  static constexpr int kNext[9][6] = {
      {},
      /*1 start*/ {4, 1, 2, 3, kFail, kFail},
      /*2 after sign*/ {4, kFail, kFail, 3, kFail, kFail},
      /*3 integer digits*/ {4, kEnd, kEnd, 3, 6, kEnd},
      /*4 after separator*/ {kFail, kEnd, kEnd, 5, 6, kEnd},
      /*5 fraction digits*/ {kFail, kEnd, kEnd, 5, 6, kEnd},
      /*6 after E*/ {kFail, kFail, 7, 8, kFail, kEnd},
      /*7 after exponent sign*/ {kFail, kFail, kFail, 8, kFail, kEnd},
      /*8 exponent digits*/ {kEnd, kEnd, kEnd, 8, kEnd, kEnd},
  };
  std::string number;
  std::int64_t exponent = 0;  // the exponent digits read so far, saturating
  int state = 1;
  for (std::size_t i = 0;; ++i) {
    // Past the last character the class is O, so the current row decides whether the text may end
    // there. State 2 ("-") fails; state 6 ("2E") ends.
    Char c = i < value.size() ? value[i] : Char{0};
    if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - u'a' + u'A');
    int cls = O;
    if (i < value.size()) {
      if (c == u'.' || c == u',') cls = S;
      else if (c == u' ') cls = B;
      else if (c == u'+' || c == u'-') cls = G;
      else if (c >= u'0' && c <= u'9') cls = D;
      else if (c == u'E') cls = E;
    }
    const int next = kNext[state][cls];
    if (next == kFail) return 0;
    if (next == kEnd) break;
    bool append = true;
    // States 6 to 8 read the exponent. Its value saturates at 1000000, and digits stop being
    // collected once it passes 4200. So "1e5000" reaches ConvertNumberText as "1E500", which is
    // still out of range.
    if (cls == D && state >= 6) {
      exponent = std::min<std::int64_t>(exponent * 10 + (c - u'0'), 1000000);
      append = exponent <= 4200;
    }
    // Blanks, signs and the marker are collected as read. A ',' separator is stored as '.' for
    // from_chars.
    if (append) number += c == u',' ? '.' : static_cast<char>(c);
    state = next;
  }
  const double v = ConvertNumberText(std::move(number));
  // Limits the ±infinity from ConvertNumberText, and values such as 1.8e308, to ±1.7e308.
  return std::clamp(v, -1.7e308, 1.7e308);
}

bool TUnivSaveDialog::IsForbiddenDir(StringView path) const {
  if (path.empty() || FForbiddenDir.empty()) return false;
  // Both names in canonical form, so that "..", relative names and links
  // cannot slip past the comparison; a name that cannot be expanded is
  // compared as written.
  auto canonical = [](StringView name) {
    String resolved = ResolvedFileName(name);
    return LocaleLowerCase(resolved.empty() ? name : StringView(resolved));
  };
  const String forbidden = canonical(FForbiddenDir);
  const String candidate = canonical(path);
  // The test is a plain prefix test on text, so "c:\data" also matches "c:\database".
  return candidate.compare(0, forbidden.size(), forbidden) == 0;
}

void TUnivSaveDialog::SaveDiagTypeChange(TObject*) {
  if (SDiag == nullptr) return;
  const Integer index = SDiag->FileTypeIndex();
  // FileTypeIndex counts from 1.
  if (index < 1 || static_cast<std::size_t>(index) > SDiag->FileTypes().size()) return;
  // A type may list several masks ("*.htm;*.html"): its first one gives the
  // extension.
  String mask = SDiag->FileTypes()[static_cast<std::size_t>(index - 1)].FileMask;
  mask = mask.substr(0, mask.find(u';'));
  // substr(1) drops the leading '*', so "*.csv;*.CSV" gives ".csv".
  const String ext = mask.empty() ? String() : mask.substr(1);
  if (ext == u".*") return;
  String name = SDiag->TypedName();
  if (name.empty()) name = SDiag->FileName();
  if (name.empty()) return;
  // For example, a typed "T:\data\x.txt" with type "*.csv" becomes "x.csv".
  SDiag->SetTypedName(StripExtension(StripPath(name)) + ext);
}

void TUnivSaveDialog::RunStandardDialog(TModalResult& userAction) {
  // The dialog lives for this pass only, also when a raise ends it.
  struct TRelease {
    // Holds SDiag by reference, so the destructor also resets the member that SaveDiagTypeChange
    // tests.
    TFileSaveDialog*& dialog;
    ~TRelease() {
      delete dialog;
      dialog = nullptr;
    }
  } release{SDiag};
  SDiag = new TFileSaveDialog(this);

  TOpenStringArray pieces;
  Tokenize(ExtractParamAsString(u"filter"), u"|", pieces);
  // Pieces pair up as name and mask, and an odd last piece is ignored: "Text|*.txt|All" makes one
  // type.
  for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) SDiag->FileTypes().push_back({pieces[i], pieces[i + 1]});
  const String forcedExt = ExtractParamAsString(u"ext");
  SDiag->SetTitle(ExtractParamAsString(u"caption"));
  SDiag->SetDefaultFolder(ExtractParamAsString(u"initialdir"));
  SDiag->SetFileTypeIndex(FFilterIndex);
  SDiag->SetFileName(FFileName);
  SDiag->OnTypeChange = [this](TObject* sender) { SaveDiagTypeChange(sender); };

  if (SDiag->Execute()) {
    userAction = mrOk;
  } else {
    userAction = mrCancel;
    // A zero code counts as a plain cancel; only a non-zero code raises.
    const std::uint32_t code = CommDlgExtendedError();
    if (code != 0) {
      static const char16_t kHex[] = u"0123456789ABCDEF";
      String hex;
      // This gives four hex digits, zero-padded: 2 gives "0002". The next loop prepends any higher
      // digits, so 0x12345 gives "12345".
      for (int shift = 12; shift >= 0; shift -= 4) hex += kHex[(code >> shift) & 0xF];
      // Codes beyond four digits keep all their digits.
      for (std::uint32_t rest = code >> 16; rest != 0; rest >>= 4) hex.insert(hex.begin(), kHex[rest & 0xF]);
      RaiseError<EQMXFileSysError>(u"Error in standard dialog (errnum = $" + hex + u").");
    }
  }
  // The name and type are taken after every pass that did not raise, cancel included. A raise
  // above leaves FFileName and FFilterIndex as they were.
  FFileName = SDiag->FileName();
  FFilterIndex = SDiag->FileTypeIndex();
  // This is applied on cancel too. "T:\data\report.txt" with ext "csv" becomes
  // "T:\data\report.csv".
  if (!forcedExt.empty()) FFileName = StripExtension(FFileName) + u"." + forcedExt;
}

TUnivSaveDialog::TPassEnd TUnivSaveDialog::OverwriteCheck(bool standardDialog) {
  bool exists = false;
  if (standardDialog) {
    exists = FileExists(FFileName);
  } else {
    // The event starts from false; the tests show that with no handler the file counts as new.
    FireEvent(OnFileCheck, this, FFileName, exists);
  }
  if (!exists) return TPassEnd::kAccepted;
  if (!OnOverwrite) RaiseError<EQMXFileSysError>(u"Overwrite dialog is not assigned");
  // mrNo is proposed, so a handler that leaves the reply as it is chooses again.
  TModalResult reply = mrNo;
  OnOverwrite(this, FFileName, reply);
  switch (reply) {
    case mrYes:
      return TPassEnd::kAccepted;
    case mrCancel:
      return TPassEnd::kGivenUp;
    case mrNo:
      return TPassEnd::kContinue;
    default:
      RaiseError<EQMXFileSysError>(u"Invalid reply argument from overwrite dialog");
  }
}

bool TUnivSaveDialog::Execute() {
  while (true) {
    // mrCancel is proposed, so an OnFileSelect handler that never sets the action cancels.
    TModalResult userAction = mrCancel;
    if (FUseStdDiag) {
      RunStandardDialog(userAction);
    } else {
      if (!OnFileSelect) RaiseError<EQMXFileSysError>(u"File select dialog is not assigned");
      // The handler writes FFileName directly, so its name stays even when it cancels.
      OnFileSelect(this, FParams, userAction, FFileName);
    }
    if (userAction != mrOk) return false;
    // The folder part, with its separator: "T:\data\" for "T:\data\new.txt".
    const String path = FileDirPart(FFileName);
    if (IsForbiddenDir(path)) {
      // Proposing mrYes lets the pass go on when no handler changes the reply.
      TModalResult reply = mrYes;
      FireEvent(OnForbiddenDir, this, path, reply);
      if (reply == mrCancel) return false;
      if (reply != mrYes) continue;  // any other reply: choose again
    }
    // The check uses FileExists for the standard dialog and OnFileCheck otherwise. kContinue
    // starts a new pass.
    switch (OverwriteCheck(FUseStdDiag)) {
      case TPassEnd::kAccepted:
        return true;
      case TPassEnd::kGivenUp:
        return false;
      case TPassEnd::kContinue:
        break;
    }
  }
}

}  // namespace qmx
