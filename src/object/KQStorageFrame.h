// The storage frame shared by CKQPtrArray and CKQStringArray: a heap cell holding the address of
// a C-runtime slot buffer, a count, a capacity and a re-entrant lock.
//
// The helpers here start, grow and end a frame; the array classes own the fields.  A slot is one
// pointer wide.  Growth doubles from 10 slots and never shrinks.
#ifndef KQ_STORAGE_FRAME_H
#define KQ_STORAGE_FRAME_H

#include <cstring>
#include <functional>

#include "KQObject.h"
#include "KQPlatform.h"
#include "KQRelaxedAtomic.h"
#include "KQResultCodes.h"
#include "KQTuning.h"

namespace kq::frame {

// Slots reserved by a new array (KQTuning.h).
inline constexpr unsigned kInitialSlots = kq::tuning::kInitialSlots;
// The most elements an array holds: KQ_NO_INDEX (0xFFFFFFFF) is the "no such element" index.
inline constexpr unsigned kMaxSlots = KQ_NO_INDEX - 1;

// The count is read without the lock (index tests, GetSize, IsEmpty, scans), so every access to
// it is atomic: reads and whole stores are relaxed (KQRelaxedAtomic.h), and Add and RemoveAt step
// it by one with the platform layer's interlocked operations, under the lock.  A reader sees an
// old or a new count, never a torn one; ordering against the slots still comes from the lock.
inline unsigned LoadCount(const unsigned& count) noexcept { return relaxed::Load(count); }
inline void StoreCount(unsigned& count, unsigned value) noexcept { relaxed::Store(count, value); }

// The string array's sorted flag changes only under the lock (assignment), but IsSorted and the
// copy constructor read it without: the same relaxed atomic steps keep those reads whole.
inline int LoadFlag(const int& flag) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): atomic_ref needs a non-const object
  return std::atomic_ref<int>(const_cast<int&>(flag)).load(std::memory_order_relaxed);
}
inline void StoreFlag(int& flag, int value) noexcept {
  std::atomic_ref<int>(flag).store(value, std::memory_order_relaxed);
}

// True when `index` names an element; otherwise records ERROR_INVALID_INDEX.  SetAt and RemoveAt
// test once before taking the lock and again once they hold it: another thread may have removed
// elements in between, and a stale index must not touch a slot beyond the count.
inline bool IndexInRange(unsigned index, const unsigned& count, CKQError& error) noexcept {
  if (index < LoadCount(count)) {
    return true;
  }
  error.SetError(ERROR_INVALID_INDEX);
  return false;
}

// The body of RemoveAt for both array families.  Tests `index` before taking the lock and again
// once it holds it (another thread may have removed elements in between); then hands the slot's
// element to `release` (the string array frees its item there), moves the later slots down as
// one block and steps the count down.  Returns 1, or 0 with ERROR_INVALID_INDEX recorded and
// nothing changed.  O(count - index).
template <typename Release>
int RemoveSlot(void*** cell, unsigned& count, KQLockStorage& lock, CKQError& error, unsigned index,
               Release release) {
  if (!IndexInRange(index, count, error)) {
    return 0;
  }
  platform::ScopedLock guard(lock);
  if (!IndexInRange(index, count, error)) {
    return 0;
  }
  void** slots = *cell;
  release(slots[index]);
  std::memmove(slots + index, slots + index + 1, (count - index - 1) * sizeof(void*));
  platform::AtomicDecrement(count);
  return 1;
}

// Holds two arrays' locks for a move between them, always the one at the lower address first:
// `a = std::move(b)` on one thread and `b = std::move(a)` on another then cannot each hold one
// lock and wait for the other.  The locks are re-entrant, so the two may be one.
class BothLocks {
public:
  BothLocks(KQLockStorage& a, KQLockStorage& b) noexcept
      : BothLocks(a, b, std::less<const KQLockStorage*>{}(&a, &b)) {}

private:
  BothLocks(KQLockStorage& a, KQLockStorage& b, bool aFirst) noexcept
      : m_first(aFirst ? a : b), m_second(aFirst ? b : a) {}

  platform::ScopedLock m_first;
  platform::ScopedLock m_second;
};

// Creates the lock, the inline cell and the storage cell (contents null); count and capacity
// become 0.
// The cell comes from the allocation operator, whose exception passes to the caller after the
// lock has been deleted again.
void Start(void***& cell, unsigned& count, unsigned& capacity, KQLockStorage& lock);

// Storage cells.  An iterator keeps the address of its array's cell and reads the buffer's
// address from it at every step, so a frame's cell must live as long as the iterators may be
// used.  A frame starts on a heap cell (Start).  A move hands the heap cell to the target with
// the slot buffer, so iterators follow the elements, as a std::vector's do; the frame left
// without a heap cell (a moved-from array) then keeps its buffer's address in its inline cell:
// pointer-sized room in the array's own KQLockStorage, past the bytes the lock uses
// (platform::kLockBytes).  That cell lives exactly as long as its array and never passes to
// another, so a move allocates nothing and every array always has a cell of its own: iterators
// taken from a moved-from array stay usable while it grows again.

// Makes the inline cell of the frame whose lock is `lock` (content null) and returns it: Start
// does so, and the move constructors, which start on it.
void*** MakeInlineCell(KQLockStorage& lock) noexcept;

// The inline cell of the frame whose lock is `lock`.  Its content is meaningful only while the
// frame's cell is this one; the frame writes it before it moves there.
void*** InlineCell(KQLockStorage& lock) noexcept;

// True when `cell` is the inline cell of the frame whose lock is `lock` (not a heap cell).
bool IsInlineCell(void** const* cell, KQLockStorage& lock) noexcept;

// After the two frames' cells exchanged the buffer addresses they hold (the caller holds both
// locks): each heap cell goes to the frame that now has the buffer it held before, and a frame
// left without a heap cell moves its buffer's address into its inline cell.  Iterators thus
// follow the buffers, wherever a heap cell can carry them.  Allocates nothing.
void CellsFollowBuffers(void***& a, KQLockStorage& aLock, void***& b,
                        KQLockStorage& bLock) noexcept;

// Exchanges the two frames' slot buffers, the heap cells travelling with them (move assignment;
// a move construction is an exchange with a new frame on its empty inline cell).  The caller
// holds both locks and exchanges the counts and capacities.
void ExchangeBuffers(void***& a, KQLockStorage& aLock, void***& b, KQLockStorage& bLock) noexcept;

// Frees the slot buffer and the storage cell (a heap cell; the inline one is the array's own)
// and deletes the lock.  The caller has released the elements already.
void End(void***& cell, unsigned& count, unsigned& capacity, KQLockStorage& lock) noexcept;

// Resizes the slot buffer in `cell` to `slots` slots unless the capacity is already that large.
// Returns 1, or records ERROR_OUTOFMEMORY in `error` and returns 0 when the C runtime cannot
// resize or the byte size overflows; the old buffer, its contents and the capacity then stay.
int Grow(void***& cell, unsigned& capacity, unsigned slots, CKQError& error) noexcept;

// The capacity that makes room for one more element once all `capacity` slots are used: double
// the capacity (at most kMaxSlots), or the initial slots afresh when an earlier reservation
// failed (capacity 0); 0 when `count` has reached kMaxSlots and nothing more may be added.
constexpr unsigned GrowthTarget(unsigned count, unsigned capacity) noexcept {
  if (count >= kMaxSlots) {
    return 0;
  }
  if (capacity == 0) {
    return kInitialSlots;
  }
  return capacity > kMaxSlots / 2 ? kMaxSlots : capacity * 2;
}

// Makes room for one more element, as Add does before storing: grows to GrowthTarget when every
// slot is used.  Returns 1, or 0 with ERROR_OUTOFMEMORY recorded.
int RoomForOne(void***& cell, unsigned count, unsigned& capacity, CKQError& error) noexcept;

} // namespace kq::frame

#endif // KQ_STORAGE_FRAME_H
