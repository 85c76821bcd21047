// CKQStringArray whole-array operations: append, copy, concatenation, copy construction and
// assignment (the sorted merge they use for a sorted target is in KQStringArrayMerge.cpp).  Each
// reads the source one element at a time under the source's lock; no lock is held across elements.
// An unsorted target inserts each string through Add.  A sorted target reads all the strings first
// (shared texts and the source's keys, outside its lock) into runs of at most a run length of
// strings (65,536), orders each run as it completes, and merges them all in under its lock in one
// pass from the back: O(k log k + n + k) for k strings into n, where one Add per string would move
// up to n slots each time.  The runs bound every block the operation allocates for itself (a run's
// records and texts, the item chunks), so a source of any size asks for no block larger than a
// run's, however many strings it holds: only the target's own slots and keys grow with it.
//
// Order in a sorted target: every string goes in front of the equal-without-case strings the
// target already held, as Add puts it.  Strings from a sorted source keep their relative order,
// so a copy of a sorted array equals it element for element.  Strings from an unsorted source
// end as adding them one by one would leave them: a later string in front of an earlier equal.
// The runs change nothing in that order: every string has one place in a total order (its text,
// then its position in the source), and merging ordered runs gives the same sequence as ordering
// them all at once.
//
// Concurrency: the source's count is read once, when the operation starts, and no more strings
// than that are read, so an operation ends even while its source keeps growing (two arrays
// appended to each other at the same time, for instance).  A source that shrinks meanwhile ends
// the operation at its current end: nothing is added that was not read, and the source's error
// state is not touched.  The source is only read (the const and non-const overloads share one
// body); no key of either array is read or written: the target takes the keys of the positions
// the merge changed afresh when a search next needs them.
//
// Out of memory: copying stops at the first string that cannot be added, so the target holds a
// prefix of the source (in the target's order) and ERROR_OUTOFMEMORY stays recorded; later
// strings are not added past a gap, and no later success overwrites the failure.  A shortage is
// either std::bad_alloc or std::length_error (a container asked for more than it can hold): both
// are caught and reported alike, so nothing leaves these operations but the result, and the copy
// constructor never leaves a started frame behind.  A sorted target merges the runs it read
// before the first one it could not allocate room for; when its slots cannot grow to hold them
// all, it merges the leading strings that fit in the slots it has and drops the rest; when the
// items for all of them cannot be reserved, it merges none.
#include <utility>
#include <vector>

#include "KQAllocated.h"
#include "KQPlatform.h"
#include "KQResultCodes.h"
#include "KQSortedRun.h"
#include "KQStorageFrame.h"
#include "KQStringArray.h"

using kq::Allocated;
using kq::frame::LoadFlag;
using kq::frame::StoreFlag;

// A copy starts with a fresh error state, not the source's.
// NOLINTNEXTLINE(bugprone-copy-constructor-init)
CKQStringArray::CKQStringArray(const CKQStringArray& source) {
  Start(LoadFlag(source.m_bSorted));
  AppendFrom(source);
}

CKQStringArray::CKQStringArray(const CKQStringArray& left, const CKQStringArray& right,
                               ConcatTag /*tag*/) {
  Start(LoadFlag(left.m_bSorted));
  if (AppendFrom(left)) {
    AppendFrom(right); // only after all of `left`: the result is always a prefix of left + right
  }
}

bool CKQStringArray::AppendFrom(const CKQStringArray& source) {
  if (LoadFlag(m_bSorted) != 0) {
    return MergeFrom(source);
  }
  const unsigned count = source.GetSize(); // the most strings this operation reads
  CKQString text;
  if (&source == this) {
    // Reading and inserting by index would read the array's own insertions (and, sorted,
    // shifted elements): take the elements present now, then add each once.  Copies share text,
    // so the snapshot is cheap.
    std::vector<CKQString> snapshot;
    if (!Allocated([&] { snapshot.reserve(count); })) { // at most `count` strings go in below
      m_error.SetError(ERROR_OUTOFMEMORY);
      return false;
    }
    for (unsigned i = 0; i < count && kq::SortedRun::ReadText(*this, i, text); ++i) {
      snapshot.push_back(std::move(text));
    }
    for (CKQString& element : snapshot) {
      if (Add(std::move(element), nullptr) == 0) {
        return false;
      }
    }
    return true;
  }
  for (unsigned i = 0; i < count && kq::SortedRun::ReadText(source, i, text); ++i) {
    if (Add(std::move(text), nullptr) == 0) {
      return false;
    }
  }
  return true;
}

// The members taking a non-const source only read it: they are the const ones.

int CKQStringArray::Append(CKQStringArray& source) { return Append(std::as_const(source)); }

int CKQStringArray::Copy(CKQStringArray& source) { return Copy(std::as_const(source)); }

CKQStringArray& CKQStringArray::operator+=(CKQStringArray& source) {
  return *this += std::as_const(source);
}

CKQStringArray CKQStringArray::operator+(CKQStringArray& source) const {
  return *this + std::as_const(source);
}

CKQStringArray::CKQStringArray(const CKQStringArray& left, CKQStringArray& right, ConcatTag tag)
    : CKQStringArray(left, static_cast<const CKQStringArray&>(right), tag) {}

bool CKQStringArray::AppendFrom(CKQStringArray& source) {
  return AppendFrom(static_cast<const CKQStringArray&>(source));
}

int CKQStringArray::Append(const CKQStringArray& source) { return AppendFrom(source) ? 1 : 0; }

int CKQStringArray::Copy(const CKQStringArray& source) {
  if (&source == this) {
    return 1; // the array already holds exactly its own strings
  }
  RemoveAll();
  return Append(source);
}

CKQStringArray& CKQStringArray::operator+=(const CKQStringArray& source) {
  Append(source);
  return *this;
}

CKQStringArray CKQStringArray::operator+(const CKQStringArray& source) const {
  return {*this, source, ConcatTag{}};
}

CKQStringArray& CKQStringArray::operator=(const CKQStringArray& source) {
  if (&source == this) {
    return *this;
  }
  {
    // Add and SetAt read the flag under the lock: it changes there, together with the clearing,
    // so no element ever sits in an array whose order it was not inserted in.
    const kq::platform::ScopedLock lock(m_lock);
    StoreFlag(m_bSorted, LoadFlag(source.m_bSorted));
    RemoveAll();
  }
  if (AppendFrom(source)) {
    m_error = source.m_error; // last: the target ends with the source's recorded code
  } // otherwise ERROR_OUTOFMEMORY stays: the target holds only a prefix of the source
  return *this;
}
