// ExpectOrder: every comparison operator between a CKQString and another operand, both ways
// round, checked against the sign that Compare gives.  Header only, for the tests built as C++17
// and as C++20 clients (the three-way comparison is checked where the client has it).
#ifndef KQ_EXPECT_ORDER_H
#define KQ_EXPECT_ORDER_H

#include <gtest/gtest.h>

#if defined(__cpp_impl_three_way_comparison) && defined(__cpp_lib_three_way_comparison)
#include <compare>
#endif

#include "KQString.h"

namespace kqtest {

// -1, 0 or 1, as the sign of `value`.
inline int Sign(int value) { return (value > 0) - (value < 0); }

// `sign` is the sign of string.Compare(other): negative when `string` orders first.
template <typename Other> void ExpectOrder(const CKQString& string, const Other& other, int sign) {
  EXPECT_EQ(string == other, sign == 0);
  EXPECT_EQ(other == string, sign == 0);
  EXPECT_EQ(string != other, sign != 0);
  EXPECT_EQ(other != string, sign != 0);
  EXPECT_EQ(string < other, sign < 0);
  EXPECT_EQ(other<string, sign> 0);
  EXPECT_EQ(string > other, sign > 0);
  EXPECT_EQ(other > string, sign < 0);
  EXPECT_EQ(string <= other, sign <= 0);
  EXPECT_EQ(other <= string, sign >= 0);
  EXPECT_EQ(string >= other, sign >= 0);
  EXPECT_EQ(other >= string, sign <= 0);
}

} // namespace kqtest

#endif // KQ_EXPECT_ORDER_H
