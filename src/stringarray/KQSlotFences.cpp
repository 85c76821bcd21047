// The fences of a large sorted array; see KQSlotFences.h.
#include "KQSlotFences.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "KQSortPrefix.h"
#include "KQStringItem.h"

namespace kq {
namespace {

// How many fences ahead of the one it reads Build fetches an item, and (half as far) its text.
constexpr unsigned kReadAhead = 16;

} // namespace

// The block: the object, then the prefixes (8-byte aligned after it), then the positions.
static_assert(sizeof(SlotFences) % alignof(std::uint64_t) == 0, "the prefixes follow aligned");

std::uint64_t* SlotFences::Prefixes() noexcept {
  return reinterpret_cast<std::uint64_t*>(this + 1); // NOLINT(*-reinterpret-cast)
}
const std::uint64_t* SlotFences::Prefixes() const noexcept {
  return reinterpret_cast<const std::uint64_t*>(this + 1); // NOLINT(*-reinterpret-cast)
}
std::uint32_t* SlotFences::Positions() noexcept {
  return reinterpret_cast<std::uint32_t*>(Prefixes() + m_count); // NOLINT(*-reinterpret-cast)
}
const std::uint32_t* SlotFences::Positions() const noexcept {
  return reinterpret_cast<const std::uint32_t*>(Prefixes() + m_count); // NOLINT(*-reinterpret-cast)
}

SlotFences* SlotFences::Make(unsigned count) noexcept {
  const unsigned n = Fences(count);
  constexpr std::size_t kEach = sizeof(std::uint64_t) + sizeof(std::uint32_t);
  if (n == 0 ||
      std::size_t{n} > (std::numeric_limits<std::size_t>::max() - sizeof(SlotFences)) / kEach) {
    return nullptr;
  }
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc): a C-runtime block, like the key block it hangs on
  void* block = std::malloc(sizeof(SlotFences) + std::size_t{n} * kEach);
  if (block == nullptr) {
    return nullptr;
  }
  auto* fences = new (block) SlotFences();
  fences->m_count = n;
  fences->m_builtFor = count;
  std::uint32_t* positions = fences->Positions();
  for (unsigned f = 0; f < n; ++f) {
    positions[f] = f * kSpacing;
  }
  return fences;
}

SlotFences* SlotFences::Build(void** slots, unsigned count) noexcept {
  SlotFences* fences = Make(count);
  if (fences == nullptr) {
    return nullptr;
  }
  const unsigned n = fences->m_count;
  for (unsigned f = 0; f < n; ++f) {
    if (f + kReadAhead < n) {
      Prefetch(slots[std::size_t{f + kReadAhead} * kSpacing]);
    }
    if (f + kReadAhead / 2 < n) {
      Prefetch(ItemAt(slots, (f + kReadAhead / 2) * kSpacing)->text.Data());
    }
    fences->Prefixes()[f] = SortPrefix(StringAccess::View(ItemAt(slots, f * kSpacing)->text));
  }
  return fences;
}

void SlotFences::Free(SlotFences* fences) noexcept {
  std::free(fences); // NOLINT(cppcoreguidelines-no-malloc): trivially destructible
}

void SlotFences::Narrow(std::uint64_t prefix, unsigned& from, unsigned& to) const noexcept {
  const std::uint64_t* prefixes = Prefixes();
  const std::uint32_t* positions = Positions();
  // Fences below `smaller` hold strings that sort before the text; the one at `larger` (if any)
  // holds a string that sorts after it.
  const std::uint64_t* smaller = std::lower_bound(prefixes, prefixes + m_count, prefix);
  const std::uint64_t* larger = std::upper_bound(smaller, prefixes + m_count, prefix);
  if (smaller != prefixes) {
    from = std::max(from, positions[smaller - prefixes - 1] + 1);
  }
  if (larger != prefixes + m_count) {
    to = std::min(to, positions[larger - prefixes]);
  }
  from = std::min(from, to); // only an array out of order could cross them
}

void SlotFences::Shift(const std::uint32_t* at, unsigned placed) noexcept {
  if (placed == 0) {
    return;
  }
  std::uint32_t* positions = Positions();
  std::uint32_t* const last = positions + m_count;
  // Fences below the first string's place stay; those from at[j] up to at[j + 1] move up by
  // j + 1, in runs of plain additions (a read after every Add merges one string: one run).
  std::uint32_t* fence = std::lower_bound(positions, last, at[0]);
  for (unsigned j = 0; j < placed && fence != last; ++j) {
    std::uint32_t* const end = j + 1 < placed ? std::lower_bound(fence, last, at[j + 1]) : last;
    for (; fence != end; ++fence) {
      *fence += j + 1;
    }
  }
}

void SlotFences::Erase(unsigned position) noexcept {
  std::uint64_t* prefixes = Prefixes();
  std::uint32_t* positions = Positions();
  const auto f =
      static_cast<unsigned>(std::lower_bound(positions, positions + m_count, position) - positions);
  if (f < m_count && positions[f] == position) {
    // The fence goes: the prefixes close up, then the positions (which lie after the prefixes,
    // so they move down by one prefix as well as by one place).
    std::memmove(prefixes + f, prefixes + f + 1,
                 std::size_t{m_count - f - 1} * sizeof(std::uint64_t));
    std::uint32_t* moved = reinterpret_cast<std::uint32_t*>(prefixes + m_count - 1); // NOLINT
    std::memmove(moved, positions, std::size_t{f} * sizeof(std::uint32_t));
    std::memmove(moved + f, positions + f + 1,
                 std::size_t{m_count - f - 1} * sizeof(std::uint32_t));
    --m_count;
    positions = moved;
  }
  for (unsigned g = f; g < m_count; ++g) {
    --positions[g];
  }
}

} // namespace kq
