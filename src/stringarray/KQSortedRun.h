// The run of a sorted array: strings added one at a time wait in a short ordered run beside the
// slots and go into the slots together, in one pass of block moves.
//
// Why.  A sorted Add that puts its string straight into its slot moves every later slot up by one:
// a load of n strings one Add at a time moves O(n^2) slots.  An Add that reports its position
// keeps the run in order, up to about 2 sqrt(m) strings (m: the strings in the slots): it costs a
// binary search of the slots, a search and a move in the run, and its share of one merge,
// O(log m + sqrt(m)) amortised.  In an array of kFencesFrom strings or more (KQTuning.h) the
// search of the slots first searches their fences (KQSlotFences.h), which a merge of the run
// shifts along with the slots, and then only the stretch between two fences.  An Add that
// reports nothing appends to the run's unsorted front, up to m / 32 strings: O(1), and its share
// of the merge that sorts, locates and places the run, O(log m) comparisons and 32 slot moves
// amortised.
//
// What callers see does not change.  The count (m_nCount) is that of slots and run together, so
// GetSize and IsEmpty read it as before, and Add reports the position its string has in the
// whole order at that moment: the strings of the slots that sort before it, plus those of the run.
// Every member that reads or changes slots (GetAt, operator[], the iterators, FindString,
// RemoveAt, the whole-array operations, the flat array, moves, reservation, the protected helpers)
// first merges the run in, so it sees the array in order, exactly as if every Add had gone
// straight into its slot: the order among strings equal without regard to case included (the
// string added last first).
//
// Where the run lives.  The run's items sit in the last `pending` slots of the slot buffer
// (m_ppStorage): first the `unsorted` ones (the key block's word of that name) in the order they
// came, the latest first, then the rest in order; beside each, in the same place of the key block,
// the position in the slots its string goes to (the first slot that does not sort before it,
// found when it was added with its position asked for, else unknown until the merge: the slots do
// not change while a run waits).  The key block's `pending` word holds the run's length.  An Add
// keeps m + 2 x pending <= capacity, so the merge, which moves slot blocks up from the back, never
// writes over the run it is reading: it allocates nothing and cannot fail.  The merge lowers the
// known keys to the first position it changed and drops the key index, as an Add into the middle
// did.
//
// Which arrays.  Derived classes read and rearrange the slots themselves (see the class's
// protected section), so only arrays whose dynamic type is CKQStringArray itself, or the C
// interface's handle array (which adds only a locked read that merges first), keep a run; every
// other array's Add goes straight into its slot, as before.
//
// Threads.  Add keeps the run under the array's lock.  A reader without the lock (operator[], the
// iterators, FindString) loads `pending` (acquire) and, finding a run, takes the lock, merges it
// and publishes 0 with a release store: once, as the first search takes missing keys.  Readers
// that find 0 see the merged slots.  Readers with the lock (GetAt and the whole-array reads) merge
// under it.
#ifndef KQ_SORTED_RUN_H
#define KQ_SORTED_RUN_H

#include <string_view>
#include <typeinfo>

#include "KQKeyBlock.h"
#include "KQStringArray.h"

namespace kq {

struct StringItem;
class SlotFences;

namespace capi {
// The type of the C interface's handle array (KQStringArrayC.cpp).
const std::type_info& HandleArrayType() noexcept;
} // namespace capi

struct SortedRun {
  // What TryAdd did.
  enum class Result { kAdded, kOutOfMemory, kNotTaken };

  // Adds `text` to a sorted array's run, with the array's lock held, and writes its position
  // through `index` (when not null).  kNotTaken, with the run merged and `text` untouched, when
  // the string should go straight into its slot instead: the array is not sorted, or may be read
  // by a derived class, or the string lands after every element while no run waits (the direct
  // Add keeps its key then), or there is no room for the run to grow.  kOutOfMemory, nothing
  // changed that callers could see, when the string's item cannot be allocated.
  static Result TryAdd(CKQStringArray& array, CKQString& text, unsigned* index);

  // Merges the run into the slots if there is one.  `Settle` takes the lock when it finds a run
  // (readers without the lock call it); `SettleHeld` is for callers that hold the lock.  Neither
  // allocates or fails.
  static void Settle(const CKQStringArray& array) noexcept {
    if (KeyBlock::Pending(array.m_pKeys) != 0) {
      SettleLocked(array);
    }
  }
  static void SettleHeld(const CKQStringArray& array) noexcept;

  // Whether the array may keep a run (and the fences its Adds search): no derived class reads
  // it, as it is CKQStringArray itself or the C interface's handle array.
  static bool MayHoldRun(const CKQStringArray& array) noexcept;

  // The strings waiting in the run (for tests).
  static unsigned Pending(const CKQStringArray& array) noexcept {
    return KeyBlock::Pending(array.m_pKeys);
  }

  // The text of element `index`, shared under the array's lock (the run merged under the same
  // holding), with `found` true; an empty string with `found` false when `index` is at or beyond
  // the count at that moment.  Records nothing: GetAt records the bad index itself, while the
  // whole-array operations and CreateMemoryArray take false as the current end of an array that
  // shrank under them.  One reference-count step, no call into the string library.  ReadText
  // stores the text into `text` (unchanged when not found) and returns `found`.
  static CKQString ReadShared(const CKQStringArray& array, unsigned index, bool& found) noexcept;
  static bool ReadText(const CKQStringArray& array, unsigned index, CKQString& text) noexcept;

private:
  static void SettleLocked(const CKQStringArray& array) noexcept;
  // TryAdd's steps, with the lock held.  ReadyRun merges a run that is full or has no room left
  // and says whether a run may take the string (false: the direct Add does).  The two Join
  // functions put the string's new item in front of the run of `pending` strings, which starts
  // at slot `capacity - pending` (items) and key position `capacity - pending` (their slot
  // positions): JoinUnsorted as the run's unsorted front, JoinInOrder at its place, with its
  // position in the whole array stored in `index`.  NewItem makes the string's item from the
  // array's slab, or gives null when memory runs short.
  static bool ReadyRun(CKQStringArray& array, const CKQString& text, bool positionAsked);
  static StringItem* NewItem(CKQStringArray& array, CKQString& text) noexcept;
  // The fences of the `merged` slots of a large array, built (or built afresh, once the slots
  // have doubled) when missing; null for a small array or when memory runs short.
  static const SlotFences* ReadyFences(CKQStringArray& array, unsigned merged) noexcept;
  // Narrows [low, high) to the stretch between two fences that holds `text`'s slot position and,
  // when that stretch is short, starts fetching its items: true then (the caller fetches their
  // texts next).
  static bool Fenced(const SlotFences& fences, std::u16string_view text, void** slots,
                     unsigned& low, unsigned& high) noexcept;
  static Result JoinUnsorted(CKQStringArray& array, CKQString& text);
  static Result JoinInOrder(CKQStringArray& array, CKQString& text, unsigned& index);
};

} // namespace kq

#endif // KQ_SORTED_RUN_H
