// CKQStringArray::MergeFrom: the whole-array operations' way into a sorted target (see
// KQStringArrayCopy.cpp for the order, concurrency and out-of-memory rules they share).
//
// Three steps, one function each: ReadRuns reads the source under its lock one element at a
// time into runs of at most a run length of strings, each ordered as it completes; under the
// target's lock, MergeFrom reserves the items and slots (or cuts the strings to what fits);
// MergeFromBack then writes slot n + k - 1 down, taking from the runs' tournament (RunTree) or
// the target's own elements.  O(k log k + n + k) for k strings into n.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "KQAllocated.h"
#include "KQCaseMap.h"
#include "KQItemSlab.h"
#include "KQKeyBlock.h"
#include "KQPlatform.h"
#include "KQResultCodes.h"
#include "KQSlotFences.h"
#include "KQSortPrefix.h"
#include "KQSortedRun.h"
#include "KQStorageFrame.h"
#include "KQStringArray.h"
#include "KQStringItem.h"
#include "KQTuning.h"

using kq::Allocated;
using kq::ItemAt;
using kq::Prefetch;
using kq::frame::LoadCount;
using kq::frame::LoadFlag;
using kq::frame::StoreCount;

namespace {

// How many elements ahead of the one it copies MergeFrom fetches a source's items.
constexpr unsigned kReadAhead = 16;

// A string on its way into a sorted array: its sort prefix, its units and its position
// in the source, so that sorting mostly compares integers held in the run and reaches the texts
// (scattered in the heap) only for strings whose first eight lowered units agree.  The string
// itself waits in its run's list of texts at its position; its item is made only when it is
// merged in, under the target's lock that guards the item slab.  The record is trivially
// copyable, so the sort moves no reference counts.
struct Incoming {
  std::uint64_t prefix = 0;
  const char16_t* units = nullptr;
  std::uint32_t length = 0;
  unsigned arrival = 0;
};

// Whether `a` goes in front of `b` under CompareNoCase; equal-without-case strings keep their
// arrival order when `keepOrder`, else they are reversed (the order one Add after another gives
// them).  The arrival breaks every tie, so the order is total: an unstable sort, and a merge of
// runs ordered apart, give the same sequence.  Two strings with equal full prefixes (eight
// lowered units below 0x7F, all code points of their own) have their first eight lowered units
// in common, so the comparison starts after them.
bool Before(const Incoming& a, const Incoming& b, bool keepOrder) noexcept {
  if (a.prefix != b.prefix) {
    return a.prefix < b.prefix;
  }
  const std::size_t skip = (a.prefix & kq::kSortPrefixMarks) == 0 && (a.prefix & 0xFF) != 0 ? 8 : 0;
  const int order =
      kq::casemap::CompareNoCase(a.units + skip, a.length - skip, b.units + skip, b.length - skip);
  if (order != 0) {
    return order < 0;
  }
  return keepOrder ? a.arrival < b.arrival : a.arrival > b.arrival;
}

// The most strings one run holds unless a test has set another length.  A run's records take
// 24 bytes a string on 32-bit targets (32 on 64-bit), so a run asks for 1.5 MiB at most there.
constexpr unsigned kRunLength = 65536;
std::atomic<unsigned> g_runLength{kRunLength};

// Strings read one after another from the source, ordered once the run is complete.  While the
// runs are merged, records[0, unplaced) are still to go in, the last of them first.
struct Run {
  std::vector<Incoming> records;
  std::vector<CKQString> texts; // texts[arrival - first]: the strings, in the order read
  unsigned first = 0;
  std::size_t unplaced = 0;
};

// Appends a run with room for `length` strings, the first of them the source's element `first`,
// and two entries for it to `tree`.  False, both lists as they were, when there is no room.
bool StartRun(std::vector<Run>& runs, std::vector<std::uint64_t>& tree, unsigned first,
              unsigned length) noexcept {
  if (tree.size() + 2 > tree.capacity() &&
      !Allocated([&] { tree.reserve(std::max<std::size_t>(16, 2 * tree.capacity())); })) {
    return false;
  }
  return Allocated([&] {
    Run run;
    run.first = first;
    run.records.reserve(length); // with the next, the run's only allocations
    run.texts.reserve(length);
    runs.push_back(std::move(run)); // on failure `runs` stays as it was
    tree.resize(tree.size() + 2);   // within the room reserved above: cannot throw
  });
}

// A tournament (loser tree) of the runs by the last string each still has to place: the winner
// is the greatest of them, the string the merge from the back takes next.  With r runs, entries
// 1 .. r-1 of the tree hold the runs that lost the matches of a complete binary tree whose leaf
// for run i is r + i (the parent of node e is e / 2), entry 0 the run that won them all, and
// entries r .. 2r-1 the rank of each run: the sort prefix of its last string still to place,
// plus one, or 0 once it has placed them all (a prefix has at most 0x80 in its top byte, so the
// sum never wraps).  Replacing the winner's string replays only the matches on its leaf's path:
// ceil(log2 r) comparisons, nearly all of two ranks side by side in the tree, so a step rarely
// reaches into a run's block, and the loser of each is picked without a branch (which string
// wins is as good as random).
//
// Runs that follow one another (every string of a run goes behind every string of the runs
// before it, as with a sorted source) need no matches: the merge takes the last run to its
// start, then the one before, and so on.  The tree checks that once, O(r), and then plays none.
class RunTree {
public:
  RunTree(std::vector<Run>& runs, std::vector<std::uint64_t>& tree, bool keepOrder) noexcept
      : m_runs(runs), m_node(tree.data()), m_rank(tree.data() + runs.size()),
        m_count(static_cast<std::uint32_t>(runs.size())), m_keepOrder(keepOrder) {
    const Run* previous = nullptr;
    for (std::uint32_t run = 0; run < m_count; ++run) {
      Run& r = m_runs[run];
      r.unplaced = r.records.size();
      m_rank[run] = Rank(run);
      if (r.unplaced != 0) {
        m_chained = m_chained && (previous == nullptr ||
                                  !Before(r.records.front(), previous->records.back(), keepOrder));
        previous = &r;
        m_node[0] = run; // for a chain: the last run with strings
      }
    }
    if (!m_chained) {
      m_node[0] = Play(1);
    }
  }

  // The greatest string still to place, and its run (there must be one).
  const Incoming& Top() const noexcept {
    const Run& run = m_runs[static_cast<std::size_t>(m_node[0])];
    return run.records[run.unplaced - 1];
  }
  Run& TopRun() noexcept { return m_runs[static_cast<std::size_t>(m_node[0])]; }

  // Takes the greatest string out of its run and replays its matches.  O(log runs), O(1) for a
  // chain.
  void TakeTop() noexcept {
    auto winner = static_cast<std::uint32_t>(m_node[0]);
    Run& r = m_runs[winner];
    if (m_chained) {
      if (--r.unplaced == 0) {
        while (winner > 0 && m_runs[--winner].unplaced == 0) {
        }
        m_node[0] = winner;
      }
      return;
    }
    // The runs are read backwards, many at once, which the processor does not foresee: fetch
    // the record kReadAhead strings further back while this one is placed.
    if (--r.unplaced > kReadAhead) {
      Prefetch(&r.records[r.unplaced - 1 - kReadAhead]);
    }
    std::uint64_t rank = Rank(winner);
    m_rank[winner] = rank;
    // The matches on the path do not depend on who wins them, so their entries can all be
    // loaded at once; only the comparisons chain, with the winner and its rank in registers.
    for (std::uint32_t match = (m_count + winner) / 2; match > 0; match /= 2) {
      const auto kept = static_cast<std::uint32_t>(m_node[match]);
      const std::uint64_t keptRank = m_rank[kept];
      const bool less = rank != keptRank || rank == 0 ? rank < keptRank : Tied(winner, kept);
      // All ones when the winner so far loses here; the selections are masks, not branches.
      const std::uint32_t lost = 0u - static_cast<std::uint32_t>(less);
      const std::uint32_t loser = kept ^ ((kept ^ winner) & lost);
      m_node[match] = loser;
      winner ^= kept ^ loser;
      rank ^= (rank ^ keptRank) & (0ull - static_cast<std::uint64_t>(less));
    }
    m_node[0] = winner;
  }

private:
  // Plays the matches at and below `node`, keeping each loser, and returns the winner.
  std::uint32_t Play(std::uint32_t node) noexcept {
    if (node >= m_count) {
      return node - m_count; // a leaf (the only one, at 1, when there is one run)
    }
    std::uint32_t left = Play(2 * node);
    std::uint32_t right = Play(2 * node + 1);
    if (Less(left, right)) {
      std::swap(left, right);
    }
    m_node[node] = right;
    return left;
  }

  std::uint64_t Rank(std::uint32_t run) const noexcept {
    const Run& r = m_runs[run];
    return r.unplaced == 0 ? 0 : r.records[r.unplaced - 1].prefix + 1;
  }

  // Whether run `a`'s string goes in front of run `b`'s (a run with none left goes in front of
  // all).  Different ranks decide; equal ones of two live runs need their records.
  bool Less(std::uint32_t a, std::uint32_t b) const noexcept {
    const std::uint64_t x = m_rank[a];
    const std::uint64_t y = m_rank[b];
    return x != y || x == 0 ? x < y : Tied(a, b);
  }

  // Less for two live runs of equal rank.
  bool Tied(std::uint32_t a, std::uint32_t b) const noexcept {
    const Run& p = m_runs[a];
    const Run& q = m_runs[b];
    return Before(p.records[p.unplaced - 1], q.records[q.unplaced - 1], m_keepOrder);
  }

  std::vector<Run>& m_runs;
  std::uint64_t* m_node;
  std::uint64_t* m_rank;
  std::uint32_t m_count;
  bool m_keepOrder;
  bool m_chained = true;
};

// Orders a complete run while it is in the cache.
void SortRun(Run& run, bool keepOrder) {
  std::sort(run.records.begin(), run.records.end(),
            [keepOrder](const Incoming& a, const Incoming& b) { return Before(a, b, keepOrder); });
}

// Reads up to `count` strings into runs of at most `runLength`, each ordered once complete;
// `readAt(i, run)` appends the source's element i to run.texts under the source's lock (room is
// reserved) and returns false once the source has shrunk below i.  False when a run could not be
// allocated: the runs read so far hold a prefix of the source.
template <typename ReadAt>
bool ReadRuns(unsigned count, unsigned runLength, bool keepOrder, std::vector<Run>& runs,
              std::vector<std::uint64_t>& tree, ReadAt readAt) {
  bool complete = true;
  unsigned roomInRun = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (roomInRun == 0) {
      const unsigned length = std::min(runLength, count - i);
      if (!StartRun(runs, tree, i, length)) {
        complete = false; // the runs read so far hold a prefix of the source
        break;
      }
      roomInRun = length;
    }
    Run& run = runs.back();
    if (!readAt(i, run)) {
      break; // the source shrank: its current end
    }
    const std::u16string_view units = run.texts.back().View();
    run.records.push_back({kq::SortPrefix(units), units.data(),
                           static_cast<std::uint32_t>(units.size()),
                           i}); // within the reserved room: cannot throw
    if (--roomInRun == 0) {
      SortRun(run, keepOrder);
    }
  }
  if (!runs.empty() && roomInRun != 0) {
    SortRun(runs.back(), keepOrder); // the last run ended early (shrunk source, no room)
  }
  return complete;
}

// The strings all runs hold.
std::size_t Total(const std::vector<Run>& runs) noexcept {
  std::size_t total = 0;
  for (const Run& run : runs) {
    total += run.records.size();
  }
  return total;
}

// Keeps only the strings that arrived among the first `fit` of the source; returns how many.
std::size_t KeepLeading(std::vector<Run>& runs, unsigned fit) {
  for (Run& run : runs) {
    std::erase_if(run.records, [fit](const Incoming& incoming) { return incoming.arrival >= fit; });
  }
  return Total(runs);
}

// Merges the runs' `total` strings into the `n` ordered elements at `slots` (room for n + total,
// items reserved), writing from the back: slot n + total - 1 down, taking the larger of the last
// unplaced element and the greatest unplaced incoming string (the element on a tie: it stays
// behind its equals), so every slot is written after it was read and nothing is moved twice.
// Returns how many leading slots kept their elements.  O(n + total log runs).
unsigned MergeFromBack(void** slots, unsigned n, std::size_t total, std::vector<Run>& runs,
                       std::vector<std::uint64_t>& tree, bool keepOrder, kq::ItemSlab& items,
                       kq::SlotFences* fences) {
  RunTree order(runs, tree, keepOrder);
  unsigned i = n;
  auto j = static_cast<unsigned>(total);
  unsigned w = n + j;
  while (j > 0) {
    const Incoming& incoming = order.Top();
    --w;
    if (i > 0 && kq::CompareNoCase(ItemAt(slots, i - 1)->text,
                                   std::u16string_view(incoming.units, incoming.length)) >= 0) {
      --i;
      slots[w] = slots[i];
    } else {
      --j;
      Run& run = order.TopRun();
      slots[w] = items.New(std::move(run.texts[incoming.arrival - run.first])); // reserved
      if (fences != nullptr && w % kq::SlotFences::kSpacing == 0) {
        fences->SetPrefix(w / kq::SlotFences::kSpacing, incoming.prefix);
      }
      order.TakeTop();
    }
  }
  return i;
}

} // namespace

// The source is read to its end before anything is merged, so an array appended to itself adds
// the elements it held at the start, once each.  The merge writes from the back: slot n + k - 1
// down, taking the larger of the last unplaced element and the greatest unplaced incoming string
// (the winner of the runs' tournament; the element on a tie: it stays behind its equals), so
// every slot is written after it was read and nothing is moved twice.  Keys are not moved: those
// of the slots the merge wrote are taken afresh when a search needs them.  Should the flag have
// been cleared meanwhile (by an assignment), the merge is still a valid order for an unsorted
// array.
bool CKQStringArray::MergeFrom(const CKQStringArray& source) {
  const bool keepOrder = LoadFlag(source.m_bSorted) != 0;
  const unsigned runLength = std::max(1u, g_runLength.load(std::memory_order_relaxed));
  std::vector<Run> runs;
  std::vector<std::uint64_t> tree; // two entries for every run: the merge's tournament
  const auto readAt = [&source](unsigned i, Run& run) {
    const kq::platform::ScopedLock hold(source.m_lock);
    kq::SortedRun::SettleHeld(source);
    const unsigned present = LoadCount(source.m_nCount);
    if (i >= present) {
      return false;
    }
    void** slots = *source.m_ppStorage;
    // The items and texts of a long source lie anywhere in the heap: fetch the item kReadAhead
    // elements ahead and the text of the one half as far ahead (its item fetched then), so that
    // reading an element rarely waits on memory.
    if (i + kReadAhead < present) {
      Prefetch(slots[i + kReadAhead]);
    }
    if (i + kReadAhead / 2 < present) {
      Prefetch(ItemAt(slots, i + kReadAhead / 2)->text.Data());
    }
    run.texts.push_back(ItemAt(slots, i)->text); // a shared copy; within the reserved room
    return true;
  };
  bool complete = ReadRuns(source.GetSize(), runLength, keepOrder, runs, tree, readAt);
  std::size_t total = Total(runs);
  if (total == 0) {
    if (!complete) {
      m_error.SetError(ERROR_OUTOFMEMORY);
    }
    return complete;
  }
  {
    const kq::platform::ScopedLock lock(m_lock);
    kq::SortedRun::SettleHeld(*this);
    const unsigned n = LoadCount(m_nCount);
    kq::ItemSlab items(m_pItemChunks, m_pFreeItems);
    if (!items.Reserve(total, runLength)) {
      total = KeepLeading(runs, 0); // no string goes in: the empty prefix
      complete = false;
    }
    // One reservation, to at least the doubled capacity, so that a run of small appends does not
    // reallocate every time, and an eighth beyond what the strings need, so that the single Adds
    // that often follow a load neither copy every slot at once nor find no room for a sorted
    // run (the exact need alone when that much is refused); failing that, only the leading
    // strings that fit the slots go in.
    const auto reserve = [this, n](unsigned needed) {
      const unsigned roomy = needed + std::min(needed / 8, kq::frame::kMaxSlots - needed);
      const unsigned doubled = kq::frame::GrowthTarget(n, m_nCapacity);
      return Alloc(std::max(roomy, doubled)) != 0 || Alloc(std::max(needed, doubled)) != 0;
    };
    if (total > m_nCapacity - n &&
        (total > kq::frame::kMaxSlots - n || !reserve(n + static_cast<unsigned>(total)))) {
      complete = false;
      total = KeepLeading(runs, m_nCapacity - n);
    }
    if (total > 0) { // then there are slots: after a failed start none might have been reserved
      // A load into an empty array writes every slot from the incoming strings, whose prefixes
      // are at hand: it leaves the fences that Adds reporting their positions search.
      const auto placed = static_cast<unsigned>(total);
      kq::SlotFences* fences =
          n == 0 && placed >= kq::tuning::kFencesFrom && kq::SortedRun::MayHoldRun(*this)
              ? kq::SlotFences::Make(placed)
              : nullptr;
      const unsigned kept =
          MergeFromBack(*m_ppStorage, n, total, runs, tree, keepOrder, items, fences);
      // Slots below `kept` kept their elements, and their keys stand; the rest are taken afresh.
      kq::KeyBlock block(m_pKeys, m_pKeyIndex);
      block.Changed(kept);
      if (fences != nullptr) {
        block.SetFences(fences);
      }
      StoreCount(m_nCount, n + static_cast<unsigned>(total)); // the count changes last
    }
  }
  m_error.SetError(complete ? ERROR_SUCCESS : ERROR_OUTOFMEMORY);
  return complete;
}

// The non-const overload only reads the source: it is the const one.
bool CKQStringArray::MergeFrom(CKQStringArray& source) {
  return MergeFrom(static_cast<const CKQStringArray&>(source));
}

unsigned CKQStringArray::SetMergeRunLength(unsigned strings) noexcept {
  return g_runLength.exchange(strings == 0 ? kRunLength : strings, std::memory_order_relaxed);
}
