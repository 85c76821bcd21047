// The arrays and CKQString with the names, operators, algorithms and containers of the standard
// library, as a client written from std::vector habits uses them.  This file is built twice, at
// C++17 and at C++20 (the ranges and views parts at C++20 only): the standard names (size,
// empty, at, front, back, contains), equality of arrays, CKQString beside std::u16string and
// std::u16string_view, and the algorithms and containers over the arrays' elements.
#include "KQPtrArray.h"
#include "KQResultCodes.h"
#include "KQString.h"
#include "KQStringArray.h"

#include <gtest/gtest.h>

#include "KQExpectOrder.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>
#if __has_include(<ranges>) && __cplusplus >= 202002L
#include <ranges>
#endif

static_assert(__cplusplus / 100 % 100 == KQ_EXPECTED_CXX_LEVEL, "built at another level");

namespace {

using namespace std::literals;

// Whether `A == B` and `A != B` compile (the C++17 detection idiom, so both levels share it).
template <typename A, typename B, typename = void> struct EqualityCompiles : std::false_type {};
template <typename A, typename B>
struct EqualityCompiles<A, B,
                        std::void_t<decltype(std::declval<const A&>() == std::declval<const B&>()),
                                    decltype(std::declval<const A&>() != std::declval<const B&>())>>
    : std::true_type {};
// Whether `A < B` compiles.
template <typename A, typename B, typename = void> struct LessCompiles : std::false_type {};
template <typename A, typename B>
struct LessCompiles<A, B,
                    std::void_t<decltype(std::declval<const A&>() < std::declval<const B&>())>>
    : std::true_type {};

// Arrays compare with arrays of their own kind only, and have no order.
static_assert(EqualityCompiles<CKQStringArray, CKQStringArray>::value, "string arrays compare");
static_assert(EqualityCompiles<CKQPtrArray, CKQPtrArray>::value, "pointer arrays compare");
static_assert(EqualityCompiles<CKQUintArray, CKQUintArray>::value, "integer arrays compare");
static_assert(!EqualityCompiles<CKQPtrArray, CKQUintArray>::value, "no mixed kinds");
static_assert(!EqualityCompiles<CKQUintArray, CKQPtrArray>::value, "no mixed kinds");
static_assert(!LessCompiles<CKQStringArray, CKQStringArray>::value, "arrays are not ordered");
static_assert(!LessCompiles<CKQUintArray, CKQUintArray>::value, "arrays are not ordered");

// CKQString beside the standard strings: compared both ways round, converted only explicitly,
// and no conversion was added the other way.
static_assert(EqualityCompiles<CKQString, std::u16string>::value, "string == u16string");
static_assert(EqualityCompiles<std::u16string, CKQString>::value, "u16string == string");
static_assert(EqualityCompiles<CKQString, std::u16string_view>::value, "string == view");
static_assert(EqualityCompiles<std::u16string_view, CKQString>::value, "view == string");
static_assert(LessCompiles<std::u16string_view, CKQString>::value, "view < string");
static_assert(LessCompiles<CKQString, std::u16string>::value, "string < u16string");
static_assert(std::is_constructible_v<std::u16string, CKQString>, "explicit conversion");
static_assert(!std::is_convertible_v<CKQString, std::u16string>, "no implicit conversion");
static_assert(!std::is_convertible_v<CKQString, std::u16string_view>, "no implicit view");
static_assert(!std::is_convertible_v<std::u16string, CKQString>, "no implicit string");
static_assert(!std::is_convertible_v<std::u16string_view, CKQString>, "no implicit string");

// The by-reference reads return the element itself; the copying ones a new string.
static_assert(
    std::is_same_v<decltype(std::declval<const CKQStringArray&>().at(0)), const CKQString&>);
static_assert(
    std::is_same_v<decltype(std::declval<const CKQStringArray&>().front()), const CKQString&>);
static_assert(
    std::is_same_v<decltype(std::declval<const CKQStringArray&>().back()), const CKQString&>);
static_assert(std::is_same_v<decltype(std::declval<const CKQStringArray&>()[0]), const CKQString>);
static_assert(std::is_same_v<decltype(std::declval<const CKQStringArray&>().size()), unsigned>);

CKQStringArray MakeArray(std::initializer_list<std::u16string_view> texts, int sorted = 0) {
  return CKQStringArray(texts.begin(), texts.end(), sorted);
}

using kqtest::Sign;

TEST(KQConformance, SizeAndEmptyOnEveryArray) {
  CKQPtrArray pointers;
  CKQUintArray numbers;
  CKQStringArray words;
  EXPECT_TRUE(pointers.empty());
  EXPECT_TRUE(numbers.empty());
  EXPECT_TRUE(words.empty());
  int anchor = 0;
  for (unsigned i = 0; i < 3; ++i) {
    pointers.Add(&anchor);
    numbers.Add(i);
    words.Add(u"w");
    EXPECT_EQ(pointers.size(), i + 1);
    EXPECT_EQ(numbers.size(), i + 1);
    EXPECT_EQ(words.size(), i + 1);
  }
  EXPECT_FALSE(pointers.empty());
  EXPECT_FALSE(numbers.empty());
  EXPECT_FALSE(words.empty());
  words.RemoveAll();
  EXPECT_TRUE(words.empty());
  EXPECT_EQ(words.size(), 0u);
}

TEST(KQConformance, AtFrontBackReadTheElementsThemselves) {
  const CKQStringArray words = MakeArray({u"pear", u"Apple", u"fig"});
  EXPECT_TRUE(words.front() == u"pear");
  EXPECT_TRUE(words.back() == u"fig");
  for (unsigned i = 0; i < words.size(); ++i) {
    // The element the iterator yields, not a copy of it: the same object every time.
    EXPECT_EQ(&words.at(i), &*std::next(words.begin(), static_cast<std::ptrdiff_t>(i)));
    EXPECT_EQ(&words.at(i), &words.at(i));
    EXPECT_TRUE(words.at(i) == words[i]);
    EXPECT_TRUE(words.at(i) == words.GetAt(i));
  }
  EXPECT_EQ(&words.front(), &words.at(0));
  EXPECT_EQ(&words.back(), &words.at(2));

  const CKQStringArray sorted = MakeArray({u"pear", u"Apple", u"fig"}, 1);
  EXPECT_TRUE(sorted.front() == u"Apple");
  EXPECT_TRUE(sorted.back() == u"pear");

  // Out of range: at throws, and so do front and back of an empty array.
  const CKQStringArray empty;
  EXPECT_THROW(static_cast<void>(words.at(3)), std::out_of_range);
  EXPECT_THROW(static_cast<void>(words.at(0xFFFFFFFFU)), std::out_of_range);
  EXPECT_THROW(static_cast<void>(empty.at(0)), std::out_of_range);
  EXPECT_THROW(static_cast<void>(empty.front()), std::out_of_range);
  EXPECT_THROW(static_cast<void>(empty.back()), std::out_of_range);
  EXPECT_EQ(empty.GetErrorState().GetError(), ERROR_SUCCESS);
}

TEST(KQConformance, ContainsIsExact) {
  for (const int sorted : {0, 1}) {
    SCOPED_TRACE(sorted != 0 ? "sorted" : "unsorted");
    const CKQStringArray words = MakeArray({u"pear", u"Apple", u"a\0b"sv, u""}, sorted);
    const struct {
      std::u16string text;
      bool found;
    } cases[] = {
        {u"pear", true}, {u"Apple", true}, {u"apple", false}, {u"PEAR", false},  {u"a\0b"s, true},
        {u"a", false},   {u"", true},      {u"pea", false},   {u"pears", false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::PrintToString(c.text));
      EXPECT_EQ(words.contains(std::u16string_view(c.text)), c.found);
      EXPECT_EQ(words.contains(c.text), c.found);
      EXPECT_EQ(words.contains(CKQString(std::u16string_view(c.text))), c.found);
    }
    EXPECT_TRUE(words.contains(u"pear"));
    EXPECT_FALSE(words.contains(u"apple"));
    EXPECT_TRUE(words.contains(static_cast<const char16_t*>(nullptr))); // the empty text
  }
  EXPECT_FALSE(CKQStringArray().contains(u""));
}

TEST(KQConformance, ArraysCompareElementByElement) {
  const struct {
    std::vector<std::u16string> left;
    int leftSorted;
    std::vector<std::u16string> right;
    int rightSorted;
    bool equal;
  } cases[] = {
      {{}, 0, {}, 0, true},
      {{}, 1, {}, 0, true}, // the sorted flags are not compared
      {{u"a", u"b"}, 0, {u"a", u"b"}, 0, true},
      {{u"a", u"b"}, 0, {u"b", u"a"}, 0, false},            // order counts
      {{u"b", u"a"}, 1, {u"a", u"b"}, 0, true},             // the sorted one holds a, b
      {{u"a"}, 0, {u"A"}, 0, false},                        // exact, not without regard to case
      {{u"a"}, 0, {u"a", u"a"}, 0, false},                  // a prefix is not equal
      {{u"a\0b"s}, 0, {u"a\0c"s}, 0, false},                // the whole texts
      {{u"Pear", u"pear"}, 1, {u"pear", u"Pear"}, 0, true}, // the one added last first
  };
  for (const auto& c : cases) {
    const CKQStringArray left(c.left.begin(), c.left.end(), c.leftSorted);
    const CKQStringArray right(c.right.begin(), c.right.end(), c.rightSorted);
    EXPECT_EQ(left == right, c.equal);
    EXPECT_EQ(right == left, c.equal);
    EXPECT_EQ(left != right, !c.equal);
    EXPECT_TRUE(left == left);
    EXPECT_EQ(left.GetErrorState().GetError(), ERROR_SUCCESS);
  }

  CKQUintArray numbers;
  CKQUintArray same;
  CKQUintArray other;
  for (unsigned value : {3u, 1u, 2u}) {
    numbers.Add(value);
    same.Add(value);
    other.Add(value + 1);
  }
  EXPECT_TRUE(numbers == same);
  EXPECT_TRUE(numbers != other);
  same.RemoveAt(2);
  EXPECT_TRUE(numbers != same);

  int first = 0;
  int second = 0;
  CKQPtrArray pointers;
  CKQPtrArray samePointers;
  pointers.Add(&first);
  samePointers.Add(&first);
  EXPECT_TRUE(pointers == samePointers);
  samePointers.SetAt(0, &second);
  EXPECT_TRUE(pointers != samePointers); // the pointers, not what they point to
}

// CKQString against std::u16string and std::u16string_view: every operator, both ways round,
// gives the order Compare gives (code unit by code unit, zero units included), <=> too in C++20.
template <typename Other> void ExpectOrder(const CKQString& string, const Other& other, int sign) {
  kqtest::ExpectOrder(string, other, sign);
#if defined(__cpp_impl_three_way_comparison) && defined(__cpp_lib_three_way_comparison)
  EXPECT_EQ(Sign((string <=> other) < 0 ? -1 : (string <=> other) > 0 ? 1 : 0), sign);
  EXPECT_EQ(Sign((other <=> string) < 0 ? -1 : (other <=> string) > 0 ? 1 : 0), -sign);
#endif
}

TEST(KQConformance, StringBesideStandardStrings) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"", u""},           {u"pear", u"pear"}, {u"abc", u"abd"},           {u"ab", u"abc"},
      {u"B", u"a"},         {u"\u8000", u"a"},  {u"\uFFFF", u"\U00010000"}, {u"a\0b"s, u"a"s},
      {u"a\0b"s, u"a\0c"s}, {u"a"s, u"a\0"s},
  };
  for (const auto& [left, right] : cases) {
    SCOPED_TRACE(::testing::PrintToString(left) + " vs " + ::testing::PrintToString(right));
    const CKQString string{std::u16string_view(left)};
    const int sign = Sign(string.Compare(CKQString(std::u16string_view(right))));
    ExpectOrder(string, right, sign);
    ExpectOrder(string, std::u16string_view(right), sign);
    // The explicit conversion keeps every unit.
    EXPECT_EQ(std::u16string(string), left);
    EXPECT_EQ(static_cast<std::u16string>(string).size(), left.size());
  }
  // Literals and pointers still choose the pointer forms (no ambiguity with the views).
  const CKQString pear(u"pear");
  EXPECT_TRUE(pear == u"pear");
  EXPECT_TRUE(u"pear" == pear);
  const unsigned short units[] = {'p', 'e', 'a', 'r', 0};
  EXPECT_TRUE(pear == units);
  EXPECT_FALSE(pear < units);
  EXPECT_TRUE(pear == pear);
}

// A case-insensitive "less", the order a sorted array keeps.
bool LessNoCase(const CKQString& a, const CKQString& b) { return a.CompareNoCase(b) < 0; }

TEST(KQConformance, StandardAlgorithmsAndContainers) {
  const CKQStringArray words = MakeArray({u"pear", u"Apple", u"fig", u"apple", u"pear"});

  // Copies into the standard containers, ordered by CKQString's exact order and hash.
  std::vector<CKQString> copied(words.begin(), words.end());
  std::sort(copied.begin(), copied.end());
  EXPECT_TRUE(copied.front() == u"Apple");
  const std::set<CKQString> distinct(words.begin(), words.end());
  EXPECT_EQ(distinct.size(), 4u);
  EXPECT_EQ(distinct.count(CKQString(u"apple")), 1u);
  std::map<CKQString, int> counts;
  std::unordered_map<CKQString, unsigned> firstIndex;
  for (unsigned i = 0; i < words.size(); ++i) {
    ++counts[words.at(i)];
    firstIndex.emplace(words.at(i), i);
  }
  EXPECT_EQ(counts[CKQString(u"pear")], 2);
  EXPECT_EQ(counts.size(), 4u);
  EXPECT_EQ(firstIndex.at(CKQString(u"fig")), 2u);
  EXPECT_EQ(firstIndex.at(CKQString(u"pear")), 0u);

  // The non-modifying algorithms over the array itself.
  EXPECT_EQ(std::find(words.begin(), words.end(), u"fig") - words.begin(), 2);
  EXPECT_EQ(std::find(words.begin(), words.end(), u"fig"s) - words.begin(), 2);
  EXPECT_EQ(std::count(words.begin(), words.end(), CKQString(u"pear")), 2);
  EXPECT_TRUE(std::equal(words.begin(), words.end(), copied.begin(), copied.end()) == false);

  // lower_bound on a sorted array: its order is the case-insensitive one, so the comparison
  // must be too; it lands where FindString(text, 1) finds the first match.
  const CKQStringArray sorted = MakeArray({u"pear", u"Apple", u"fig", u"apple", u"Kiwi"}, 1);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), LessNoCase));
  for (const char16_t* key : {u"APPLE", u"fig", u"kiwi", u"pear", u"banana", u"zebra"}) {
    SCOPED_TRACE(::testing::PrintToString(std::u16string(key)));
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), CKQString(key), LessNoCase);
    const unsigned found = sorted.FindString(key, 1);
    if (found == KQ_NO_INDEX) {
      EXPECT_TRUE(at == sorted.end() || at->CompareNoCase(CKQString(key)) != 0);
    } else {
      EXPECT_EQ(at.Index(), found);
    }
  }

  // The integer and pointer arrays with the numeric algorithms and containers.
  CKQUintArray numbers;
  for (unsigned value : {5u, 3u, 5u, 1u}) {
    numbers.Add(value);
  }
  EXPECT_EQ(std::accumulate(numbers.begin(), numbers.end(), 0u), 14u);
  EXPECT_EQ(std::set<unsigned>(numbers.begin(), numbers.end()).size(), 3u);
  EXPECT_EQ(*std::max_element(numbers.begin(), numbers.end()), 5u);

#if defined(__cpp_lib_ranges)
  // C++20: ranges and views over the arrays themselves.
  static_assert(std::ranges::random_access_range<const CKQStringArray>);
  static_assert(std::ranges::sized_range<const CKQStringArray>);
  EXPECT_EQ(std::ranges::size(words), words.size());
  EXPECT_EQ(std::ranges::find(words, CKQString(u"fig")) - words.begin(), 2);
  EXPECT_EQ(std::ranges::find(words, u"fig") - words.begin(), 2);
  // A view or a std::u16string is found through the elements' views.
  EXPECT_EQ(std::ranges::find(words, u"fig"sv, &CKQString::View) - words.begin(), 2);
  EXPECT_EQ(std::ranges::count(words, CKQString(u"pear")), 2);

  std::vector<CKQString> ranged(words.begin(), words.end());
  std::ranges::sort(ranged);
  EXPECT_TRUE(std::ranges::is_sorted(ranged));
  EXPECT_TRUE(ranged.front() == u"Apple");
  std::ranges::sort(ranged, LessNoCase);
  EXPECT_TRUE(std::ranges::is_sorted(ranged, LessNoCase));

  auto longWords = words |
                   std::views::filter([](const CKQString& s) { return s.GetLength() > 3; }) |
                   std::views::transform([](const CKQString& s) { return s.ToUtf8(); });
  const std::vector<std::string> longList(longWords.begin(), longWords.end());
  EXPECT_EQ(longList, (std::vector<std::string>{"pear", "Apple", "apple", "pear"}));
  auto reversed = words | std::views::reverse | std::views::take(2);
  EXPECT_TRUE(*reversed.begin() == u"pear");
  EXPECT_EQ(std::ranges::distance(reversed), 2);
  EXPECT_TRUE(std::ranges::equal(words | std::views::take(1), std::vector<std::u16string>{u"pear"},
                                 {}, &CKQString::View));

  const auto at = std::ranges::lower_bound(sorted, CKQString(u"KIWI"), LessNoCase);
  EXPECT_EQ(at.Index(), sorted.FindString(u"kiwi", 1));
  const auto [from, to] = std::ranges::equal_range(sorted, CKQString(u"APPLE"), LessNoCase);
  EXPECT_EQ(to - from, 2);

  EXPECT_EQ(std::ranges::max(numbers), 5u);
  EXPECT_EQ(std::ranges::count(numbers, 5u), 2);
  auto doubled = numbers | std::views::transform([](unsigned n) { return 2 * n; });
  EXPECT_EQ(*std::ranges::begin(doubled), 10u);
#endif
}

} // namespace
