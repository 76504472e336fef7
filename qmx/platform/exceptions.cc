/*
 * Stores the message and its UTF-8 copy, made once for what().
 */
#include "qmx/platform/exceptions.h"

#include <utility>

namespace qmx {

Exception::Exception(String message) : message_(std::move(message)), utf8_(ToUtf8(message_)) {}

}  // namespace qmx
