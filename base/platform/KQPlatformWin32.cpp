// Windows side of the platform layer: critical sections and interlocked counts.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <new>

#include "KQPlatform.h"

namespace kq::platform {
namespace {

// Each check fails the build if the critical section would outgrow the 48 bytes kept for the lock
// or need more than the storage's 8-byte alignment.
static_assert(sizeof(CRITICAL_SECTION) <= kLockBytes, "lock room too small");
static_assert(alignof(CRITICAL_SECTION) <= alignof(KQLockStorage), "lock room misaligned");
// The interlocked calls below treat the count as a LONG, so it must be exactly 32 bits wide.
static_assert(sizeof(LONG) == sizeof(std::uint32_t), "interlocked count width");

// std::launder reaches the section that InitLock created by placement new in these bytes.
CRITICAL_SECTION* AsSection(KQLockStorage& lock) noexcept {
  return std::launder(reinterpret_cast<CRITICAL_SECTION*>(lock.bytes));
}

} // namespace

void InitLock(KQLockStorage& lock) noexcept {
  // Placement new starts the section's lifetime inside the storage; it allocates nothing.
  InitializeCriticalSection(new (lock.bytes) CRITICAL_SECTION);
}

void EnterLock(KQLockStorage& lock) noexcept { EnterCriticalSection(AsSection(lock)); }

void LeaveLock(KQLockStorage& lock) noexcept { LeaveCriticalSection(AsSection(lock)); }

void DeleteLock(KQLockStorage& lock) noexcept { DeleteCriticalSection(AsSection(lock)); }

std::uint32_t AtomicIncrement(std::uint32_t& value) noexcept {
  // The new value comes back as a signed LONG; the cast keeps its 32 bits, so decrementing 0 gives
  // 0xFFFFFFFF.
  return static_cast<std::uint32_t>(InterlockedIncrement(reinterpret_cast<volatile LONG*>(&value)));
}

std::uint32_t AtomicDecrement(std::uint32_t& value) noexcept {
  return static_cast<std::uint32_t>(InterlockedDecrement(reinterpret_cast<volatile LONG*>(&value)));
}

} // namespace kq::platform
