// The sort prefix of a text: an order-preserving summary of the start of its lowered form in one
// 64-bit integer, which sorting and searching compare before they reach the text itself.
#ifndef KQ_SORT_PREFIX_H
#define KQ_SORT_PREFIX_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "KQCaseMap.h"

namespace kq {

// One byte per unit for the text's first eight units, first unit in the top byte: 0 after the
// text's end, the lowered unit + 1 where it is below 0x7F, else 0x80, after which every byte is
// 0.  For two texts whose prefixes differ, the prefixes order them as CompareNoCase does: up to
// the first byte that differs the lowered units are equal (or both were summarised as 0x80 and
// the rest as 0, which makes the whole prefixes equal), and there a shorter text sorts first (0),
// two lowered units below 0x7F keep their order, and a unit below 0x7F sorts before any unit of
// 0x7F or more, surrogate halves included.  Equal prefixes decide nothing: the texts are
// compared in full.  A surrogate half lowers to itself as a single unit (0x80 here), and any
// pair lowers to two surrogate halves, so taking each unit on its own is safe.  O(8).
inline std::uint64_t SortPrefix(std::u16string_view text) noexcept {
  std::uint64_t prefix = 0;
  const std::size_t units = std::min<std::size_t>(text.size(), 8);
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t lower = casemap::LowerBmpUnit(text[i]);
    const int shift = 56 - 8 * static_cast<int>(i);
    if (lower >= 0x7F) {
      return prefix | (std::uint64_t{0x80} << shift);
    }
    prefix |= std::uint64_t{lower + 1u} << shift;
  }
  return prefix;
}

// The bytes SortPrefix marks 0x80 in: a prefix with none of them set and a non-zero last byte
// holds eight lowered units in full, so two texts with that prefix agree in their first eight
// lowered units.
inline constexpr std::uint64_t kSortPrefixMarks = 0x8080808080808080ull;

} // namespace kq

#endif // KQ_SORT_PREFIX_H
