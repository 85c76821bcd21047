// The sizes the arrays are tuned with, in one place: the slots a new array reserves, the chunks
// the string array carves its items from, the smallest array that gets a key index, and the
// smallest sorted array that gets fences.
//
// Internal to the library and its tests (header-only target KQTuning, linked by the test
// support library), never installed: the values may change with any release, and the tests read
// them from here instead of writing the numbers again.
#ifndef KQ_TUNING_H
#define KQ_TUNING_H

#include <cstddef>

namespace kq::tuning {

// Slots a new (or emptied and reserved-afresh) array reserves; growth doubles from here.
inline constexpr unsigned kInitialSlots = 10;

// Items in the string array's first item chunk; later chunks double up to kMaxChunkItems
// (32 KiB of items on 64-bit targets), so a small array stays small and a large one wastes
// less than one chunk.
inline constexpr std::size_t kFirstChunkItems = 8;
inline constexpr std::size_t kMaxChunkItems = 4096;

// The fewest elements a string array builds a key index for: below this a scan serves a search
// as fast as an index would.
inline constexpr unsigned kIndexFrom = 16;

// The fewest strings in a sorted array's slots for which an Add that reports its position
// builds the slots' fences (KQSlotFences.h): below this the binary search's upper steps stay in
// the cache and the fences would save little.
inline constexpr unsigned kFencesFrom = 16384;

} // namespace kq::tuning

#endif // KQ_TUNING_H
