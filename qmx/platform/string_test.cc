#include "qmx/testing/test_support.h"

#include "qmx/platform/short_string.h"
#include "qmx/platform/string.h"

namespace qmx {
namespace {

TEST(Utf8, RoundTripsEveryPlane) {
  const String text = u"a\u00E4\u20AC\U0001F600z";
  EXPECT_EQ(ToUtf8(text), "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
}

}  // namespace
}  // namespace qmx
