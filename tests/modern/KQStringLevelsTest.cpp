// CKQString's comparison operators as a C++17 client and a C++20 client see them.  This file is
// built twice, at C++17 (where KQString.h supplies !=, <, <=, >, >= and the reversed == as
// inline functions) and at C++20 (where the compiler derives them from == and <=>): at both
// levels every operator, with the string on either side and against a string, a char16_t text
// or an unsigned short text, must give the answer Compare gives, and never compare addresses.
#include "KQString.h"

#include <gtest/gtest.h>

#include "KQExpectOrder.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The build names the level it asked for: a usage requirement of the library that raised the
// level would make the C++17 build test C++20 without saying so.
static_assert(__cplusplus / 100 % 100 == KQ_EXPECTED_CXX_LEVEL, "built at another level");

namespace {

using namespace std::string_literals;

using kqtest::ExpectOrder;
using kqtest::Sign;

TEST(KQStringLevels, EveryOperatorAgreesWithCompare) {
  struct Case {
    std::u16string left;  // the string (zero units inside are part of it)
    std::u16string right; // the other text (a pointer sees it up to its first zero)
  };
  const Case cases[] = {
      {u"", u""},
      {u"a", u""},
      {u"", u"a"},
      {u"pear", u"pear"},
      {u"abc", u"abd"},
      {u"abd", u"abc"},
      {u"ab", u"abc"},            // a prefix first
      {u"B", u"a"},               // by unit, not without regard to case
      {u"\u8000", u"a"},          // units are unsigned
      {u"\uFFFF", u"\U00010000"}, // unit order: FFFF after the high surrogate D800
      {u"a\0b"s, u"a"},           // the string's zero is part of it
      {u"a\0b"s, u"a\0c"s},       // the pointer forms see "a"; the string form all of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.left) + " vs " + ::testing::PrintToString(c.right));
    const CKQString string(std::u16string_view{c.left});
    const CKQString other(std::u16string_view{c.right});
    // Buffers the operators must read, non-const as a client's often are.
    std::u16string text = c.right;
    std::vector<unsigned short> units(c.right.begin(), c.right.end());
    units.push_back(0);

    ExpectOrder(string, other, Sign(string.Compare(other)));
    const int pointerSign = Sign(string.Compare(units.data()));
    ExpectOrder(string, text.data(), pointerSign);
    ExpectOrder(string, static_cast<const char16_t*>(text.c_str()), pointerSign);
    ExpectOrder(string, units.data(), pointerSign);
    ExpectOrder(string, static_cast<const unsigned short*>(units.data()), pointerSign);
  }
}

TEST(KQStringLevels, NullTextsAreEmpty) {
  for (const CKQString& string : {CKQString(), CKQString(u"a")}) {
    const int sign = string.GetLength() == 0 ? 0 : 1;
    ExpectOrder(string, static_cast<const char16_t*>(nullptr), sign);
    ExpectOrder(string, static_cast<const unsigned short*>(nullptr), sign);
  }
}

// Literals on either side, and the standard algorithms and containers that use < by default.
TEST(KQStringLevels, LiteralsAndStandardOrder) {
  const CKQString pear(u"pear");
  EXPECT_TRUE(u"pear" == pear);
  EXPECT_TRUE(u"peach" != pear);
  EXPECT_TRUE(u"peach" < pear);
  EXPECT_TRUE(pear <= u"pear");
  EXPECT_TRUE(u"q" > pear);
#if defined(_WIN32)
  // Wide literals (UTF-16 on Windows) on either side, converted to strings.
  EXPECT_TRUE(L"pear" == pear);
  EXPECT_TRUE(pear == L"pear");
  EXPECT_TRUE(L"peach" != pear);
  EXPECT_TRUE(L"peach" < pear);
  EXPECT_TRUE(pear > L"peach");
#endif

  std::vector<CKQString> words{CKQString(u"pear"), CKQString(u"Apple"), CKQString(u"apple"),
                               CKQString(u"pear")};
  std::sort(words.begin(), words.end());
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
  EXPECT_TRUE(words.front() == u"Apple");
  EXPECT_TRUE(words.back() == u"pear");
  const std::set<CKQString> distinct(words.begin(), words.end());
  EXPECT_EQ(distinct.size(), 3u);
}

// The standard library's own comparators and ordered algorithms, which a client reaches for
// without naming an operator.  The transparent comparators (std::less<> and, in C++20,
// std::ranges::less) compare pointers by address when an operand converts to one and no `<`
// is declared for the pair, so each row runs with the strings' buffers allocated in both
// orders: an order taken from addresses then disagrees with the text in one of them.
TEST(KQStringLevels, StandardComparatorsOrderByText) {
  for (const bool lowFirst : {true, false}) {
    SCOPED_TRACE(lowFirst ? "the smaller text allocated first" : "the larger text allocated first");
    std::unique_ptr<CKQString> made[2];
    made[lowFirst ? 0 : 1] = std::make_unique<CKQString>(u"apple");
    made[lowFirst ? 1 : 0] = std::make_unique<CKQString>(u"banana");
    const CKQString& low = lowFirst ? *made[0] : *made[1];
    const CKQString& high = lowFirst ? *made[1] : *made[0];
    const unsigned short highUnits[] = {'b', 'a', 'n', 'a', 'n', 'a', 0};

    // Every transparent comparator, with a string, a char16_t text and an unsigned short text.
    EXPECT_TRUE(std::less<>{}(low, high));
    EXPECT_FALSE(std::less<>{}(high, low));
    EXPECT_TRUE(std::greater<>{}(high, low));
    EXPECT_TRUE(std::less_equal<>{}(low, high));
    EXPECT_FALSE(std::greater_equal<>{}(low, high));
    EXPECT_TRUE(std::less<>{}(low, u"banana"));
    EXPECT_TRUE(std::greater<>{}(u"banana", low));
    EXPECT_TRUE(std::less<>{}(low, highUnits));
    EXPECT_TRUE(std::greater<>{}(highUnits, low));

    std::vector<CKQString> words{high, low};
    std::sort(words.begin(), words.end(), std::less<>{});
    EXPECT_TRUE(words.front() == u"apple");
    std::set<CKQString, std::less<>> ordered{high, low};
    EXPECT_TRUE(*ordered.begin() == u"apple");
    EXPECT_EQ(ordered.count(u"banana"), 1u); // a transparent look-up by literal
    std::map<CKQString, int, std::greater<>> byGreater{{low, 1}, {high, 2}};
    EXPECT_EQ(byGreater.begin()->second, 2);

#if defined(__cpp_lib_ranges)
    EXPECT_TRUE(std::ranges::less{}(low, high));
    EXPECT_FALSE(std::ranges::less{}(high, low));
    EXPECT_TRUE(std::ranges::greater{}(high, low));
    EXPECT_TRUE(std::ranges::less_equal{}(low, high));
    EXPECT_TRUE(std::ranges::greater_equal{}(high, low));
    EXPECT_TRUE(std::ranges::less{}(low, u"banana"));
    EXPECT_TRUE(std::ranges::less{}(highUnits, high) == false);
    EXPECT_TRUE(std::ranges::min(high, low) == u"apple");
    EXPECT_TRUE(std::ranges::max(low, high) == u"banana");
    std::vector<CKQString> ranged{high, low};
    std::ranges::sort(ranged);
    EXPECT_TRUE(ranged.front() == u"apple");
    EXPECT_TRUE(std::ranges::is_sorted(ranged));
    EXPECT_EQ(std::ranges::lower_bound(ranged, high) - ranged.begin(), 1);
#endif
  }
}

} // namespace
