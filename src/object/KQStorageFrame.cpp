// Start, growth and end of the storage frame.
#include "KQStorageFrame.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

#include "KQPlatform.h"
#include "KQResultCodes.h"

namespace kq::frame {

void Start(void***& cell, unsigned& count, unsigned& capacity, KQLockStorage& lock) {
  platform::InitLock(lock);
  MakeInlineCell(lock);
  try {
    cell = new void**(nullptr);
  } catch (...) {
    platform::DeleteLock(lock);
    throw;
  }
  count = 0;
  capacity = 0;
}

// The inline cell sits in the lock's room past the bytes the lock uses, aligned for a pointer.
static_assert(platform::kLockBytes % alignof(void**) == 0, "inline cell misaligned");
static_assert(platform::kLockBytes + sizeof(void**) <= sizeof(KQLockStorage::bytes),
              "no room for the inline cell");

void*** MakeInlineCell(KQLockStorage& lock) noexcept {
  return new (lock.bytes + platform::kLockBytes) void**(nullptr);
}

void*** InlineCell(KQLockStorage& lock) noexcept {
  return std::launder(reinterpret_cast<void***>(lock.bytes + platform::kLockBytes));
}

bool IsInlineCell(void** const* cell, KQLockStorage& lock) noexcept {
  return cell == InlineCell(lock);
}

void CellsFollowBuffers(void***& a, KQLockStorage& aLock, void***& b,
                        KQLockStorage& bLock) noexcept {
  void*** const cellA = a; // holds the buffer that came from b's cell
  void*** const cellB = b; // holds the buffer that came from a's cell
  void** const bufferOfA = *cellA;
  void** const bufferOfB = *cellB;
  a = IsInlineCell(cellB, bLock) ? InlineCell(aLock) : cellB;
  b = IsInlineCell(cellA, aLock) ? InlineCell(bLock) : cellA;
  *a = bufferOfA;
  *b = bufferOfB;
}

void ExchangeBuffers(void***& a, KQLockStorage& aLock, void***& b, KQLockStorage& bLock) noexcept {
  std::swap(*a, *b);
  CellsFollowBuffers(a, aLock, b, bLock);
}

void End(void***& cell, unsigned& count, unsigned& capacity, KQLockStorage& lock) noexcept {
  if (cell != nullptr) {
    std::free(static_cast<void*>(*cell)); // NOLINT(cppcoreguidelines-no-malloc)
    if (!IsInlineCell(cell, lock)) {
      delete cell;
    }
    cell = nullptr;
  }
  count = 0;
  capacity = 0;
  platform::DeleteLock(lock);
}

int Grow(void***& cell, unsigned& capacity, unsigned slots, CKQError& error) noexcept {
  if (capacity >= slots) {
    return 1;
  }
  // The byte size must fit in size_t (on 32-bit targets: in 32 bits); otherwise fail like a
  // refused resize rather than asking for a wrapped-around size.
  constexpr std::size_t kMaxSlotsInBytes = std::numeric_limits<std::size_t>::max() / sizeof(void*);
  const std::size_t wanted = slots; // compared as size_t: on 64-bit targets it always fits
  if (wanted > kMaxSlotsInBytes) {
    error.SetError(ERROR_OUTOFMEMORY);
    return 0;
  }
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc): slot buffers are C-runtime blocks by design
  void* grown = std::realloc(static_cast<void*>(*cell), wanted * sizeof(void*));
  if (grown == nullptr) {
    error.SetError(ERROR_OUTOFMEMORY);
    return 0;
  }
  *cell = static_cast<void**>(grown);
  capacity = slots;
  return 1;
}

int RoomForOne(void***& cell, unsigned count, unsigned& capacity, CKQError& error) noexcept {
  if (count < capacity) {
    return 1;
  }
  const unsigned wanted = GrowthTarget(count, capacity);
  if (wanted == 0) {
    error.SetError(ERROR_OUTOFMEMORY);
    return 0;
  }
  return Grow(cell, capacity, wanted, error);
}

} // namespace kq::frame
