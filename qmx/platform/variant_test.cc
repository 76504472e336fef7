/*
 * Checks Variant end to end: which type tag each constructor stores, how each kind turns into text
 * and numbers, which error type and message each bad conversion raises, and how copies and
 * equality behave. Each test builds values directly and checks them against literal expected
 * results.
 */
#include "qmx/testing/test_support.h"

#include <cmath>
#include <limits>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/variant.h"

namespace qmx {
namespace {

TEST(Variant, KnowsItsType) {
  EXPECT_EQ(Variant().VarType(), varEmpty);
  EXPECT_EQ(Variant::Null().VarType(), varNull);
  EXPECT_EQ(Variant(std::int8_t{1}).VarType(), varShortInt);
  EXPECT_EQ(Variant(std::int16_t{1}).VarType(), varSmallint);
  // A plain int literal selects the std::int32_t constructor, and 1u the std::uint32_t one, so
  // they tag varInteger and varLongWord.
  EXPECT_EQ(Variant(1).VarType(), varInteger);
  EXPECT_EQ(Variant(std::int64_t{1}).VarType(), varInt64);
  // 1LL goes through the long long constructor, which casts to std::int64_t, so it lands on the
  // same tag as an explicit std::int64_t.
  EXPECT_EQ(Variant(1LL).VarType(), varInt64);
  EXPECT_EQ(Variant(std::uint8_t{1}).VarType(), varByte);
  EXPECT_EQ(Variant(std::uint16_t{1}).VarType(), varWord);
  EXPECT_EQ(Variant(1u).VarType(), varLongWord);
  EXPECT_EQ(Variant(std::uint64_t{1}).VarType(), varUInt64);
  EXPECT_EQ(Variant(1.0f).VarType(), varSingle);
  EXPECT_EQ(Variant(1.0).VarType(), varDouble);
  EXPECT_EQ(Variant(Currency{10000}).VarType(), varCurrency);
  EXPECT_EQ(Variant(true).VarType(), varBoolean);
  EXPECT_EQ(Variant(TDateTime{1}).VarType(), varDate);
  // A u"" literal is required here because the narrow const char* constructor is deleted.
  EXPECT_EQ(Variant(u"x").VarType(), varString);
  EXPECT_TRUE(Variant(std::uint16_t{3}).IsIntegerKind());
  EXPECT_TRUE(Variant(Currency{}).IsFloatKind());
}

TEST(Variant, ConvertsToText) {
  struct Case {
    Variant value;
    const char16_t* text;
  };
  const Case cases[] = {
      {Variant(), u""},
      {Variant(-12), u"-12"},
      {Variant(std::numeric_limits<std::uint64_t>::max()), u"18446744073709551615"},
      {Variant(3.7), u"3.7"},
      {Variant(0.1f), u"0.1"},
      {Variant(Currency{-12345}), u"-1.2345"},
      {Variant(Currency{20000}), u"2"},
      {Variant(Currency{std::numeric_limits<std::int64_t>::min()}), u"-922337203685477.5808"},
      {Variant(true), u"True"},
      {Variant(TDateTime{0}), u"1899-12-30"},
      {Variant(TDateTime{45000.75}), u"2023-03-15 18:00:00"},
      {Variant(u"1,5e2"), u"1,5e2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(c.value.ToString(), c.text);
  }
}

TEST(Variant, ConvertsToNumbers) {
  EXPECT_EQ(Variant().ToDouble(), 0);
  EXPECT_EQ(Variant(Currency{15000}).ToDouble(), 1.5);
  EXPECT_EQ(Variant(u" 2.5 ").ToDouble(), 2.5);
  // These cases pin the half-to-even rounding: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
  EXPECT_EQ(Variant(2.5).ToInt(), 2);   // half to even
  EXPECT_EQ(Variant(3.5).ToInt(), 4);
  EXPECT_EQ(Variant(-2.5).ToInt(), -2);
  // The Currency counts 25000 and -35000 are 2.5 and -3.5, so they round to 2 and -4.
  EXPECT_EQ(Variant(Currency{25000}).ToInt(), 2);
  EXPECT_EQ(Variant(Currency{-35000}).ToInt(), -4);
  EXPECT_EQ(Variant(u"42").ToInt(), 42);
  // The string is parsed to 4.5 and then rounded half to even, giving 4.
  EXPECT_EQ(Variant(u"4.5").ToInt(), 4);
  EXPECT_EQ(Variant(true).ToInt(), 1);
  EXPECT_TRUE(Variant(u"TRUE").ToBool());
  EXPECT_FALSE(Variant(0.0).ToBool());
}

TEST(Variant, BadConversionsRaiseTheVariantErrors) {
  EXPECT_THROW(Variant::Null().ToString(), EVariantTypeCastError);
  EXPECT_THROW(Variant::Null().ToDouble(), EVariantTypeCastError);
  EXPECT_THROW(Variant::Null().ToInt(), EVariantTypeCastError);
  EXPECT_THROW(Variant(u"abc").ToDouble(), EVariantTypeCastError);
  EXPECT_THROW(Variant(u"abc").ToBool(), EVariantTypeCastError);
  // 2^40 fits in 64 bits but not in 32, so only the narrowing in ToInt overflows.
  EXPECT_THROW(Variant(std::int64_t{1} << 40).ToInt(), EVariantOverflowError);
  EXPECT_THROW(Variant(std::numeric_limits<std::uint64_t>::max()).ToInt64(), EVariantOverflowError);
  EXPECT_THROW(Variant(1e300).ToInt64(), EVariantOverflowError);
  // NaN is reported as an overflow, not as a type-cast error.
  EXPECT_THROW(Variant(std::nan("")).ToInt(), EVariantOverflowError);
  try {
    Variant(std::int64_t{1} << 40).ToInt();
  } catch (const EVariantError& e) {
    // The message names both types as TypeName spells them.
    EXPECT_EQ(e.Message(), u"Overflow while converting variant of type (Int64) into type (Integer)");
  }
  try {
    Variant::Null().ToString();
  } catch (const EVariantError& e) {
    EXPECT_EQ(e.Message(), u"Could not convert variant of type (Null) into type (String)");
  }
}

TEST(Variant, CopiesAreIndependentAndCompareByTypeAndValue) {
  Variant a(u"text");
  Variant b = a;
  // Assigning to the copy replaces only its own value, so a still reads "text".
  b = Variant(u"other");
  EXPECT_EQ(a.ToString(), u"text");
  EXPECT_EQ(Variant(1), Variant(1));
  // Equality compares the type first, so 1 and 1.0 differ.
  EXPECT_FALSE(Variant(1) == Variant(1.0));
  EXPECT_EQ(Variant::Null(), Variant::Null());
  EXPECT_FALSE(Variant() == Variant::Null());
  ASSERT_NE(a.As<String>(), nullptr);
  EXPECT_EQ(a.As<double>(), nullptr);
  TVariantArray arr{Variant(1), Variant(u"x"), Variant::Null()};
  EXPECT_EQ(arr[2].VarType(), varNull);
}

}  // namespace
}  // namespace qmx
