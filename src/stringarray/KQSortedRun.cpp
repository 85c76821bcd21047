// The run of a sorted array's pending additions: adding to it, and merging it into the slots
// (see KQSortedRun.h).
#include "KQSortedRun.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "KQItemSlab.h"
#include "KQPlatform.h"
#include "KQSlotFences.h"
#include "KQSortPrefix.h"
#include "KQStorageFrame.h"
#include "KQStringItem.h"
#include "KQTuning.h"

namespace kq {
namespace {

using frame::LoadCount;

// The most strings a run holds before it is merged, for `merged` strings in the slots.  An Add
// that reports its position keeps the run in order, moving half the run on average: about
// 2 sqrt(merged) strings, so that those moves and the merges (the slots' count per run) cost
// about the same, and never fewer than 16.  Adds that report nothing only append to the run's
// unsorted front, in O(1), so the run may grow to merged / 32 strings: a merge then moves at
// most 32 slots per string it places, and the sorting and locating it does for each string
// (about log2 of the run's length, then of the slots' count over it) add up to about the
// comparisons of one binary search over the slots.
unsigned RunLimit(unsigned merged) noexcept {
  const auto root = static_cast<unsigned>(std::sqrt(static_cast<double>(merged)));
  return std::max(16u, 2 * root);
}
unsigned UnsortedRunLimit(unsigned merged) noexcept {
  return std::max(RunLimit(merged), merged / 32);
}

} // namespace

namespace {

// The position of a run string not located yet.
constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;

// Binary searches that run side by side: each step of every search in the group first asks for
// the slot, then for its item, then for the item's text, and only then compares, so the group's
// loads from memory overlap instead of each waiting for the one before (the slots, items and
// texts of a large array lie anywhere in memory).
constexpr unsigned kGroup = 32;

struct Probe {
  std::u16string_view text;
  unsigned low = 0;
  unsigned high = 0;
  unsigned j = 0; // the run string's place in the run
};

void SearchGroup(void** slots, Probe* probes, unsigned n, std::uint32_t* at) noexcept {
  for (bool active = true; active;) {
    active = false;
    for (unsigned i = 0; i < n; ++i) {
      if (probes[i].low < probes[i].high) {
        Prefetch(slots + probes[i].low + (probes[i].high - probes[i].low) / 2);
      }
    }
    for (unsigned i = 0; i < n; ++i) {
      if (probes[i].low < probes[i].high) {
        Prefetch(slots[probes[i].low + (probes[i].high - probes[i].low) / 2]);
      }
    }
    for (unsigned i = 0; i < n; ++i) {
      if (probes[i].low < probes[i].high) {
        const unsigned middle = probes[i].low + (probes[i].high - probes[i].low) / 2;
        Prefetch(StringAccess::View(ItemAt(slots, middle)->text).data());
      }
    }
    for (unsigned i = 0; i < n; ++i) {
      Probe& probe = probes[i];
      if (probe.low < probe.high) {
        const unsigned middle = probe.low + (probe.high - probe.low) / 2;
        if (CompareNoCase(ItemAt(slots, middle)->text, probe.text) < 0) {
          probe.low = middle + 1;
        } else {
          probe.high = middle;
        }
        active = active || probe.low < probe.high;
      }
    }
  }
  for (unsigned i = 0; i < n; ++i) {
    at[probes[i].j] = probes[i].low;
  }
}

// Finds the slot position of every run string whose position is not known yet (the first of
// the `merged` slots that does not sort before it).  The run is in order, so its positions are
// too: the strings are located as the nodes of a balanced tree over the run, the coarsest level
// first, and each search is confined between the positions of the two strings of coarser levels
// around it.  About pending x (log2(merged / pending) + 2) comparisons, in groups of kGroup
// searches at a time; no allocation.
void Locate(void** slots, unsigned merged, void** run, std::uint32_t* at,
            unsigned pending) noexcept {
  unsigned top = 1;
  while (top * 2 <= pending) {
    top *= 2;
  }
  Probe probes[kGroup];
  for (unsigned stride = top; stride != 0; stride /= 2) {
    unsigned n = 0;
    // 1-based places stride, 3 x stride, 5 x stride, ...: their neighbours at +-stride were
    // located at a coarser level (or lie outside the run: the slots' ends).
    for (unsigned place = stride; place <= pending; place += 2 * stride) {
      const unsigned j = place - 1;
      if (at[j] != kUnknown) {
        continue;
      }
      const unsigned low = place > stride ? at[j - stride] : 0;
      const unsigned high = place + stride <= pending ? at[j + stride] : merged;
      probes[n++] = {StringAccess::View(ItemAt(run, j)->text), low, high, j};
      if (n == kGroup) {
        SearchGroup(slots, probes, n, at);
        n = 0;
      }
    }
    SearchGroup(slots, probes, n, at);
  }
}

bool ItemLess(const void* a, const void* b) noexcept {
  return CompareNoCase(static_cast<const StringItem*>(a)->text,
                       StringAccess::View(static_cast<const StringItem*>(b)->text)) < 0;
}

// Merges the ordered ranges [first, middle) and [middle, last) in place, stably (equal strings of
// the first range stay first), with rotations: O(n log n) moves, no allocation.
void MergeInPlace(void** first, void** middle, void** last) noexcept {
  const std::ptrdiff_t left = middle - first;
  const std::ptrdiff_t right = last - middle;
  if (left == 0 || right == 0) {
    return;
  }
  if (left + right == 2) {
    if (ItemLess(*middle, *first)) {
      std::iter_swap(first, middle);
    }
    return;
  }
  void** leftCut = first;
  void** rightCut = middle;
  if (left > right) {
    leftCut = first + left / 2;
    rightCut = std::lower_bound(middle, last, *leftCut, ItemLess);
  } else {
    rightCut = middle + right / 2;
    leftCut = std::upper_bound(first, middle, *rightCut, ItemLess);
  }
  void** const joined = std::rotate(leftCut, middle, rightCut);
  MergeInPlace(first, leftCut, joined);
  MergeInPlace(joined, rightCut, last);
}

// Puts the run in order: sorts its unsorted front (the strings in the order they came, the latest
// first) and merges it with the ordered rest, both stably, so that among strings equal without
// regard to case the one added last stays first.  The front is sorted as a permutation held in
// its positions' room (unknown for those strings), ties broken by place, then applied cycle by
// cycle; the positions known for the ordered strings no longer stand beside them afterwards and
// are forgotten (the merge locates them again).  Allocates nothing.
void SortRun(std::uint32_t* keys, void** run, std::uint32_t* at, unsigned pending) noexcept {
  const unsigned unsorted = KeyBlock::Unsorted(keys);
  if (unsorted == 0) {
    return;
  }
  for (unsigned j = 0; j < unsorted; ++j) {
    at[j] = j;
  }
  std::sort(at, at + unsorted, [run](std::uint32_t a, std::uint32_t b) {
    const int order = CompareNoCase(static_cast<const StringItem*>(run[a])->text,
                                    StringAccess::View(static_cast<StringItem*>(run[b])->text));
    return order < 0 || (order == 0 && a < b);
  });
  // run[j] takes run[at[j]]; a place whose string is in is marked with at[j] == j.
  for (unsigned j = 0; j < unsorted; ++j) {
    if (at[j] == j) {
      continue;
    }
    void* const held = run[j];
    unsigned hole = j;
    for (;;) {
      const unsigned from = at[hole];
      at[hole] = hole;
      if (from == j) {
        run[hole] = held;
        break;
      }
      run[hole] = run[from];
      hole = from;
    }
  }
  MergeInPlace(run, run + unsorted, run + pending);
  std::fill(at, at + pending, kUnknown);
  KeyBlock::SetUnsorted(keys, 0);
}

} // namespace

// Sorts the run, locates the run's strings that were added without a position asked for, then
// merges from the back: the run's last string goes to its slot position plus the strings of the run
// before it, and the slots from that position to the end of the block moved before it move up by
// the number of run strings still to place.  Every slot moves once, in blocks; m + 2 x pending <=
// capacity keeps the moved slots below the run.
void SortedRun::SettleHeld(const CKQStringArray& array) noexcept {
  std::uint32_t* const keys = array.m_pKeys;
  const unsigned pending = KeyBlock::Pending(keys);
  if (pending == 0) {
    return;
  }
  void** const slots = *array.m_ppStorage;
  const unsigned capacity = array.m_nCapacity;
  const unsigned merged = LoadCount(array.m_nCount) - pending;
  void** const run = slots + (capacity - pending);
  std::uint32_t* const at = keys + (capacity - pending);
  SortRun(keys, run, at, pending);
  Locate(slots, merged, run, at, pending);
  const unsigned first = at[0];
  unsigned end = merged;
  for (unsigned j = pending; j-- > 0;) {
    const unsigned position = at[j];
    std::memmove(slots + position + j + 1, slots + position,
                 std::size_t{end - position} * sizeof(void*));
    slots[position + j] = run[j];
    end = position;
  }
  // The keys before `first` stand; the rest are taken afresh.  The array may be const for its
  // caller: the key block and index pointer are its internal state, which readers may settle.
  // The fences stay: they follow their strings up.
  auto& self = const_cast<CKQStringArray&>(array); // NOLINT(cppcoreguidelines-pro-type-const-cast)
  KeyBlock block(self.m_pKeys, self.m_pKeyIndex);
  SlotFences* const fences = block.TakeFences();
  block.Changed(first);
  if (fences != nullptr) {
    fences->Shift(at, pending);
    block.SetFences(fences);
  }
  KeyBlock::SetPending(keys, 0);
}

void SortedRun::SettleLocked(const CKQStringArray& array) noexcept {
  const platform::ScopedLock lock(array.m_lock);
  SettleHeld(array);
}

SortedRun::Result SortedRun::TryAdd(CKQStringArray& array, CKQString& text, unsigned* index) {
  if (!ReadyRun(array, text, index != nullptr)) {
    return Result::kNotTaken;
  }
  return index == nullptr ? JoinUnsorted(array, text) : JoinInOrder(array, text, *index);
}

bool SortedRun::MayHoldRun(const CKQStringArray& array) noexcept {
  const std::type_info& type = typeid(array);
  return type == typeid(CKQStringArray) || type == capi::HandleArrayType();
}

bool SortedRun::ReadyRun(CKQStringArray& array, const CKQString& text, bool positionAsked) {
  if (array.m_bSorted == 0 || !MayHoldRun(array)) {
    SettleHeld(array); // none there, unless the flag changed since: then no run stays behind
    return false;
  }
  std::uint32_t* const keys = array.m_pKeys;
  const unsigned capacity = array.m_nCapacity;
  const unsigned count = LoadCount(array.m_nCount);
  if (keys == nullptr || count >= frame::kMaxSlots) {
    SettleHeld(array);
    return false;
  }
  unsigned pending = KeyBlock::Pending(keys);
  unsigned merged = count - pending;
  const unsigned limit = positionAsked ? RunLimit(merged) : UnsortedRunLimit(merged);
  if (pending != 0 && (pending >= limit || std::size_t{merged} + 2 * (std::size_t{pending} + 1) >
                                               std::size_t{capacity})) {
    SettleHeld(array);
    pending = 0;
    merged = count;
  }
  if (std::size_t{merged} + 2 > std::size_t{capacity}) {
    return false; // no room for a run: the direct Add grows the slots
  }
  // After every element while no run waits: the direct Add appends it in O(1).
  return pending != 0 || (merged != 0 && CompareNoCase(ItemAt(*array.m_ppStorage, merged - 1)->text,
                                                       StringAccess::View(text)) >= 0);
}

bool SortedRun::Fenced(const SlotFences& fences, std::u16string_view text, void** slots,
                       unsigned& low, unsigned& high) noexcept {
  fences.Narrow(SortPrefix(text), low, high);
  if (high - low > 4 * SlotFences::kSpacing) {
    return false; // many strings share the text's prefix: the binary search fetches as it goes
  }
  for (unsigned i = low; i < high; ++i) {
    Prefetch(slots[i]);
  }
  return true;
}

const SlotFences* SortedRun::ReadyFences(CKQStringArray& array, unsigned merged) noexcept {
  if (merged < tuning::kFencesFrom) {
    return nullptr;
  }
  KeyBlock block(array.m_pKeys, array.m_pKeyIndex);
  const SlotFences* fences = KeyBlock::Fences(array.m_pKeys);
  if (fences == nullptr || fences->Sparse(merged)) {
    block.SetFences(SlotFences::Build(*array.m_ppStorage, merged)); // null when memory runs short
    fences = KeyBlock::Fences(array.m_pKeys);
  }
  return fences;
}

StringItem* SortedRun::NewItem(CKQStringArray& array, CKQString& text) noexcept {
  try {
    return ItemSlab(array.m_pItemChunks, array.m_pFreeItems).New(std::move(text));
  } catch (const std::bad_alloc&) {
    return nullptr; // `text` untouched: the slab moves it in only once the item is made
  }
}

SortedRun::Result SortedRun::JoinUnsorted(CKQStringArray& array, CKQString& text) {
  // Nobody asks where it goes: it joins the unsorted front of the run, which SortRun puts in
  // order when a position is next asked for or the run is merged.
  std::uint32_t* const keys = array.m_pKeys;
  const unsigned pending = KeyBlock::Pending(keys);
  const unsigned front = array.m_nCapacity - pending - 1;
  StringItem* const item = NewItem(array, text);
  if (item == nullptr) {
    return Result::kOutOfMemory;
  }
  (*array.m_ppStorage)[front] = item;
  keys[front] = kUnknown;
  KeyBlock::SetUnsorted(keys, KeyBlock::Unsorted(keys) + 1);
  KeyBlock::SetPending(keys, pending + 1);
  platform::AtomicIncrement(array.m_nCount);
  return Result::kAdded;
}

SortedRun::Result SortedRun::JoinInOrder(CKQStringArray& array, CKQString& text, unsigned& index) {
  std::uint32_t* const keys = array.m_pKeys;
  const unsigned pending = KeyBlock::Pending(keys);
  const unsigned merged = LoadCount(array.m_nCount) - pending;
  void** const slots = *array.m_ppStorage;
  void** const run = slots + (array.m_nCapacity - pending);
  std::uint32_t* const at = keys + (array.m_nCapacity - pending);
  const std::u16string_view units = StringAccess::View(text);
  // Where it goes in the slots lies between two fences, in a large array: the items of that
  // stretch are fetched now, their texts once the run is searched, and the slots are searched
  // last, so that the loads from memory overlap the work in between.
  unsigned low = 0;
  unsigned high = merged;
  const SlotFences* const fences = ReadyFences(array, merged);
  const bool fetch = fences != nullptr && Fenced(*fences, units, slots, low, high);
  SortRun(keys, run, at, pending);
  // The run's strings that sort before this one (its equals stay after it: the string added last
  // goes first).  The run is short and was written lately: a binary search over its texts.
  unsigned before = 0;
  for (unsigned end = pending; before < end;) {
    const unsigned middle = before + (end - before) / 2;
    if (CompareNoCase(ItemAt(run, middle)->text, units) < 0) {
      before = middle + 1;
    } else {
      end = middle;
    }
  }
  if (fetch) {
    for (unsigned i = low; i < high; ++i) {
      Prefetch(ItemAt(slots, i)->text.Data());
    }
  }
  // It also lies between the slot positions of its neighbours in the run, where those are known
  // (the merge finds those of strings added without a position together): a run string before it
  // goes to no later slot, one after it to no earlier one.
  if (before > 0 && at[before - 1] != kUnknown) {
    low = std::max<unsigned>(low, at[before - 1]);
  }
  if (before < pending && at[before] != kUnknown) {
    high = std::min<unsigned>(high, at[before]);
  }
  low = std::min(low, high); // only an array out of order could cross them
  StringItem* const item = NewItem(array, text);
  if (item == nullptr) {
    return Result::kOutOfMemory; // the run and the slots as they were (a merge shows nowhere)
  }
  // The run grows downwards by one: its first `before` strings move down, the new one follows.
  std::memmove(run - 1, run, std::size_t{before} * sizeof(void*));
  std::memmove(at - 1, at, std::size_t{before} * sizeof(std::uint32_t));
  const std::uint32_t position = low + LowerBoundNoCase(slots + low, high - low, units);
  (run - 1)[before] = item;
  (at - 1)[before] = position;
  KeyBlock::SetPending(keys, pending + 1);
  index = position + before;
  platform::AtomicIncrement(array.m_nCount);
  return Result::kAdded;
}

CKQString SortedRun::ReadShared(const CKQStringArray& array, unsigned index, bool& found) noexcept {
  {
    const platform::ScopedLock hold(array.m_lock);
    SettleHeld(array);
    found = index < LoadCount(array.m_nCount);
    if (found) {
      return StringAccess::Share(ItemAt(*array.m_ppStorage, index)->text);
    }
  }
  return {};
}

bool SortedRun::ReadText(const CKQStringArray& array, unsigned index, CKQString& text) noexcept {
  bool found = false;
  CKQString read = ReadShared(array, index, found);
  if (found) {
    text = std::move(read);
  }
  return found;
}

} // namespace kq

unsigned CKQStringArray::PendingAdds(const CKQStringArray& array) noexcept {
  return kq::SortedRun::Pending(array);
}
