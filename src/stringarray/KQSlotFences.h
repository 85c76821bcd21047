// The fences of a large sorted array: the sort prefix (KQSortPrefix.h) of every kSpacing-th
// string in the slots, beside the string's slot position, in two small contiguous tables.
//
// Why.  A sorted Add that reports its position must find it in the slots at once.  A binary
// search there waits, at every step, on a slot, the item it points to and the text the item
// holds, which lie anywhere in the heap: at 10^6 strings about twenty such steps, two or three
// cache misses each.  Searching the fences first costs a binary search over integers held
// together (a sixteenth of the slots, in cache), and leaves only the stretch between two fences,
// about kSpacing slots, for the texts.  Where many strings share their first eight lowered
// units the fences narrow nothing and the search is what it was.
//
// Invariants.  Positions strictly increase and every one is below the slots' count; fence f
// holds the prefix of the string in slot positions[f] at the time, so in a sorted array the
// prefixes do not decrease.  The fences follow the slots only through the calls below; the key
// block (KQKeyBlock.h), which every member that moves slots already tells, keeps them: a merge
// of the sorted run shifts them, a removal closes them up, and any other change drops them, to
// be built afresh by the next Add that asks for a position.  Once the slots have doubled since
// the fences were built they are built afresh, so a fence stretch stays about kSpacing to
// 2 x kSpacing slots long.
//
// Cost.  Building reads one string in kSpacing (items fetched ahead), O(n / kSpacing); shifting
// and closing up are one pass over the positions.  A fence takes 12 bytes: under one byte per
// string.  Writers only, under the array's lock: readers never look at the fences.
#ifndef KQ_SLOT_FENCES_H
#define KQ_SLOT_FENCES_H

#include <cstdint>

namespace kq {

class SlotFences {
public:
  // One fence every this many slots when built.
  static constexpr unsigned kSpacing = 16;

  // Fences over the `count` slots of a sorted array, or null when memory runs short (the
  // searches then go without).  Free releases them (null is fine).
  static SlotFences* Build(void** slots, unsigned count) noexcept;
  static void Free(SlotFences* fences) noexcept;

  // Fences over `count` slots whose prefixes the caller fills, for a load that has the prefix of
  // every string it places at hand: SetPrefix(f, ...) with the prefix of the string in slot
  // f x kSpacing, for every f below Fences(count).  Null when memory runs short.
  static SlotFences* Make(unsigned count) noexcept;
  static constexpr unsigned Fences(unsigned count) noexcept {
    return count / kSpacing + (count % kSpacing != 0 ? 1 : 0);
  }
  void SetPrefix(unsigned fence, std::uint64_t prefix) noexcept { Prefixes()[fence] = prefix; }

  // Whether the slots, now `count`, have doubled since the fences were built.
  [[nodiscard]] bool Sparse(unsigned count) const noexcept { return count / 2 > m_builtFor; }

  // Narrows [from, to), a stretch of slots known to hold the first one that does not sort before
  // a text whose sort prefix is `prefix`, to the stretch between the last fence whose prefix is
  // smaller (exclusive) and the first whose prefix is larger (inclusive).  O(log fences).
  void Narrow(std::uint64_t prefix, unsigned& from, unsigned& to) const noexcept;

  // The sorted run was merged: its string j went in before the slot that was at `at[j]` (the
  // positions do not decrease), so a fence at position p moves up by the strings placed at or
  // before p.  O(fences + placed).
  void Shift(const std::uint32_t* at, unsigned placed) noexcept;

  // The slot at `position` was removed: a fence on it goes, those above it move down by one.
  // O(fences).
  void Erase(unsigned position) noexcept;

private:
  SlotFences() = default;
  std::uint64_t* Prefixes() noexcept;
  [[nodiscard]] const std::uint64_t* Prefixes() const noexcept;
  std::uint32_t* Positions() noexcept;
  [[nodiscard]] const std::uint32_t* Positions() const noexcept;

  // The fences held, and the slots' count when they were built.  The tables follow in the same
  // C-runtime block: the prefixes, then the positions.
  unsigned m_count = 0;
  unsigned m_builtFor = 0;
};

} // namespace kq

#endif // KQ_SLOT_FENCES_H
