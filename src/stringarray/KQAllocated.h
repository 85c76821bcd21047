// Allocation that reports a shortage as false instead of an exception, for the whole-array
// operations of the string array (KQStringArrayCopy.cpp, KQStringArrayMerge.cpp).  Internal.
#ifndef KQ_ALLOCATED_H
#define KQ_ALLOCATED_H

#include <new>
#include <stdexcept>

namespace kq {

// Runs `allocate`, which allocates and nothing else; false when it ran short: std::bad_alloc,
// or std::length_error from a container asked for more than it can hold.
template <typename Allocate> bool Allocated(Allocate allocate) noexcept {
  try {
    allocate();
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}

} // namespace kq

#endif // KQ_ALLOCATED_H
