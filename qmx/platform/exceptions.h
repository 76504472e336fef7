// The exception classes of the library and its platform layer.
//
// `Exception` carries a `String` message; `what()` gives it in UTF-8, made
// once at construction. The platform raises `EConvertError` (failed
// conversions and assignments), `EInOutError` (text-file and file-system
// errors, with an I/O error code), the stream errors and the variant errors.
// The library's own errors form the `EQMXError` hierarchy, one class per
// module; none adds fields.
#pragma once

#include <exception>
#include <string>

#include "qmx/platform/string.h"

namespace qmx {

class Exception : public std::exception {
 public:
  explicit Exception(String message);
  explicit Exception(std::string_view utf8Message) : Exception(FromUtf8(utf8Message)) {}
  explicit Exception(const char* utf8Message) : Exception(std::string_view(utf8Message)) {}

  const String& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  String message_;
  std::string utf8_;
};

// Declares an exception class that adds nothing to its base.
#define QMX_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {              \
   public:                                \
    using Base::Base;                     \
  }

// A conversion or assignment that cannot be made.
QMX_DECLARE_EXCEPTION(EConvertError, Exception);

// An input/output error of a text file or a file-system service. `ErrorCode`
// is the I/O code: 2 file not found, 3 path not found, 5 access denied,
// 100 read past end, 101 disk full, 102 file not assigned, 103 file not open,
// 104 not open for input, 105 not open for output, 106 invalid number.
class EInOutError : public Exception {
 public:
  EInOutError(int errorCode, String message) : Exception(std::move(message)), ErrorCode(errorCode) {}
  EInOutError(int errorCode, std::string_view utf8Message)
      : Exception(utf8Message), ErrorCode(errorCode) {}
  int ErrorCode;
};

// Byte-stream errors.
QMX_DECLARE_EXCEPTION(EStreamError, Exception);
QMX_DECLARE_EXCEPTION(EReadError, EStreamError);
QMX_DECLARE_EXCEPTION(EWriteError, EStreamError);
QMX_DECLARE_EXCEPTION(EFOpenError, EStreamError);
QMX_DECLARE_EXCEPTION(EFCreateError, EStreamError);

// Variant errors: a value that cannot be converted to the type asked for,
// and a conversion whose result does not fit.
QMX_DECLARE_EXCEPTION(EVariantError, Exception);
QMX_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);
QMX_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError);

// The library's own errors: the base module and modules without a class of
// their own raise EQMXError, the others their module's class.
QMX_DECLARE_EXCEPTION(EQMXError, Exception);
QMX_DECLARE_EXCEPTION(EQMXColArrayError, EQMXError);  // colours
QMX_DECLARE_EXCEPTION(EQMXStringlError, EQMXError);   // string library
QMX_DECLARE_EXCEPTION(EQMXDStructError, EQMXError);   // data structures
QMX_DECLARE_EXCEPTION(EQMXCpuIdError, EQMXError);     // CPU identification
QMX_DECLARE_EXCEPTION(EQMXFileSysError, EQMXError);   // file system

}  // namespace qmx
