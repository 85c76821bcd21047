// Rows that time how strings get into an array and how loops and searches read them back:
//
//   SortedLoad       a sorted array of N prepared texts loaded one Add at a time into a plain
//                    CKQStringArray(1) (KQ_Add), beside the bulk path, AddRange of the same texts
//                    (KQ_bulk), and one Add at a time into an object of a class derived from
//                    CKQStringArray (KQ_derived), which keeps the slots in order at every Add.
//   MarginalAdd      10,000 more texts, one Add at a time, into a sorted array of 990,000 loaded
//                    in bulk (untimed), the last Add followed by one GetAt so that whatever the
//                    adds left to do is done inside the timing: Add(text) (KQ_Add), Add(text,
//                    &index) (KQ_Add_index), the same into a derived class (KQ_derived); KQ_bulk
//                    is the whole bulk load of N = 10^6, per element.
//   AddReadPairs     N Adds into a sorted container, each followed by a read of the element at
//                    the position the Add reported (GetAt for the library; for the vector an
//                    insert at upper_bound and a copy of that element).
//   RangeForLength   `for (const CKQString& w : array) n += w.GetLength();` over an unsorted array
//                    of N, beside the same loop over a model of a QStringList (QList_model: a
//                    block of pointers to shared text buffers whose head holds the size, read as
//                    the list's inline size() reads it) and over std::vector<std::u16string>.
//   LongText         one text of 64 Mi ASCII characters: kq_string_array_add_utf8 into an empty
//                    unsorted array (KQ_add_utf8) beside a memcpy of the 64 MiB of UTF-8 into a
//                    buffer written before (memcpy); exact FindString of a separate copy of the
//                    text in an array that holds it (KQ_find_exact) beside a memcmp of the two
//                    UTF-16 texts (memcmp).  Figures per character.
#include "KQBench.h"
#include "KQBenchHeap.h"
#include "KQStringArray.h"
#include "KQStringArrayC.h"
#include "KQStringWorkloads.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kqb {
namespace {

const std::vector<CKQString>& KqTexts() {
  static const std::vector<CKQString> texts = [] {
    std::vector<CKQString> out;
    out.reserve(Texts().size());
    for (const std::u16string& text : Texts()) {
      out.emplace_back(text.data(), static_cast<std::uint32_t>(text.size()));
    }
    return out;
  }();
  return texts;
}

bool LessNoCase(const std::u16string& a, const std::u16string& b) {
  return CompareNoCaseU16(a, b) < 0;
}

// A class derived from the array, as a client writes one: the array keeps every Add in place.
class DerivedSorted : public CKQStringArray {
public:
  DerivedSorted() : CKQStringArray(1) {}
};

// --- SortedLoad ------------------------------------------------------------------------------

struct LoadAdd {
  static constexpr const char* kName = "KQ_Add";
  static std::size_t Load(std::size_t n) {
    CKQStringArray array(1);
    for (std::size_t i = 0; i < n; ++i) {
      array.Add(KqTexts()[i]);
    }
    return array.GetAt(0).GetLength() + array.GetSize();
  }
};
struct LoadDerived {
  static constexpr const char* kName = "KQ_derived";
  static std::size_t Load(std::size_t n) {
    DerivedSorted array;
    for (std::size_t i = 0; i < n; ++i) {
      array.Add(KqTexts()[i]);
    }
    return array.GetAt(0).GetLength() + array.GetSize();
  }
};
struct LoadBulk {
  static constexpr const char* kName = "KQ_bulk";
  static std::size_t Load(std::size_t n) {
    CKQStringArray array(1);
    array.AddRange(KqTexts().begin(), KqTexts().begin() + static_cast<std::ptrdiff_t>(n));
    return array.GetAt(0).GetLength() + array.GetSize();
  }
};

template <class C> void SortedLoad(benchmark::State& state) {
  for (auto _ : state) {
    ChurnUntimed(state, N(state));
    benchmark::DoNotOptimize(C::Load(N(state)));
  }
  SetElements(state, static_cast<double>(N(state)));
}

// --- MarginalAdd -----------------------------------------------------------------------------

constexpr std::size_t kMarginalAdds = 10000;

template <class Array, bool kWithIndex> void MarginalAdds(benchmark::State& state) {
  const std::size_t loaded = N(state) - kMarginalAdds;
  for (auto _ : state) {
    state.PauseTiming();
    auto array = std::make_unique<Array>();
    array->AddRange(KqTexts().begin(), KqTexts().begin() + static_cast<std::ptrdiff_t>(loaded));
    state.ResumeTiming();
    unsigned index = 0;
    for (std::size_t i = loaded; i < N(state); ++i) {
      array->Add(KqTexts()[i], kWithIndex ? &index : nullptr);
    }
    benchmark::DoNotOptimize(array->GetAt(index).GetLength());
    state.PauseTiming();
    array.reset();
    state.ResumeTiming();
  }
  SetElements(state, static_cast<double>(kMarginalAdds));
}

struct MarginalAddColumn {
  static constexpr const char* kName = "KQ_Add";
};
struct MarginalAddIndexColumn {
  static constexpr const char* kName = "KQ_Add_index";
};
struct MarginalDerivedColumn {
  static constexpr const char* kName = "KQ_derived";
};

// std::make_unique needs a default constructor: a sorted plain array behind a factory.
struct SortedArray {
  std::unique_ptr<CKQStringArray> array = std::make_unique<CKQStringArray>(1);
  int AddRange(std::vector<CKQString>::const_iterator first,
               std::vector<CKQString>::const_iterator last) {
    return array->AddRange(first, last);
  }
  int Add(const CKQString& text, unsigned* index) { return array->Add(text, index); }
  CKQString GetAt(unsigned index) { return array->GetAt(index); }
};

template <class C> void MarginalAdd(benchmark::State& state);
template <> void MarginalAdd<MarginalAddColumn>(benchmark::State& state) {
  MarginalAdds<SortedArray, false>(state);
}
template <> void MarginalAdd<MarginalAddIndexColumn>(benchmark::State& state) {
  MarginalAdds<SortedArray, true>(state);
}
template <> void MarginalAdd<MarginalDerivedColumn>(benchmark::State& state) {
  MarginalAdds<DerivedSorted, true>(state);
}
template <> void MarginalAdd<LoadBulk>(benchmark::State& state) { SortedLoad<LoadBulk>(state); }

// --- AddReadPairs ----------------------------------------------------------------------------

struct PairsKq {
  static constexpr const char* kName = "KQ";
  static std::size_t Run(std::size_t n) {
    CKQStringArray array(1);
    std::size_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      unsigned index = 0;
      array.Add(KqTexts()[i], &index);
      sum += array.GetAt(index).GetLength();
    }
    return sum;
  }
};
struct PairsDerived {
  static constexpr const char* kName = "KQ_derived";
  static std::size_t Run(std::size_t n) {
    DerivedSorted array;
    std::size_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      unsigned index = 0;
      array.Add(KqTexts()[i], &index);
      sum += array.GetAt(index).GetLength();
    }
    return sum;
  }
};
struct PairsVector {
  static constexpr const char* kName = "vector";
  static std::size_t Run(std::size_t n) {
    std::vector<std::u16string> v;
    std::size_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::u16string& text = Texts()[i];
      const auto at = v.insert(std::upper_bound(v.begin(), v.end(), text, LessNoCase), text);
      const std::u16string copy = *at;
      sum += copy.size();
    }
    return sum;
  }
};

template <class C> void AddReadPairs(benchmark::State& state) {
  for (auto _ : state) {
    ChurnUntimed(state, N(state));
    benchmark::DoNotOptimize(C::Run(N(state)));
  }
  SetElements(state, static_cast<double>(N(state)));
}

// --- RangeForLength --------------------------------------------------------------------------

// The model of a QStringList: the list is a block of pointers, one per string, and each points
// at the string's shared buffer, whose head (reference count, size, capacity, offset to the
// units) the inline size() reads.
struct ModelHead {
  int ref;
  int size;
  unsigned alloc;
  std::ptrdiff_t offset;
};
struct ModelList {
  std::vector<ModelHead*> items;
  ModelList() = default;
  ModelList(const ModelList&) = delete;
  ModelList& operator=(const ModelList&) = delete;
  ~ModelList() {
    for (ModelHead* head : items) {
      head->~ModelHead();
      ::operator delete(static_cast<void*>(head));
    }
  }
};

struct RangeKq {
  static constexpr const char* kName = "KQ";
  using List = CKQStringArray;
  static void Fill(List& list, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      list.Add(KqTexts()[i]);
      ChurnHeap(1);
    }
  }
  static std::size_t Pass(const List& list) {
    std::size_t n = 0;
    for (const CKQString& w : list) {
      n += w.GetLength();
    }
    return n;
  }
};
struct RangeModel {
  static constexpr const char* kName = "QList_model";
  using List = ModelList;
  static void Fill(List& list, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::u16string& text = Texts()[i];
      void* raw = ::operator new(sizeof(ModelHead) + (text.size() + 1) * sizeof(char16_t));
      auto* head = ::new (raw)
          ModelHead{1, static_cast<int>(text.size()), static_cast<unsigned>(text.size() + 1),
                    static_cast<std::ptrdiff_t>(sizeof(ModelHead))};
      std::memcpy(static_cast<unsigned char*>(raw) + sizeof(ModelHead), text.data(),
                  (text.size() + 1) * sizeof(char16_t));
      list.items.push_back(head);
      ChurnHeap(1);
    }
  }
  static std::size_t Pass(const List& list) {
    std::size_t n = 0;
    for (const ModelHead* w : list.items) {
      n += static_cast<std::size_t>(w->size);
    }
    return n;
  }
};
struct RangeVector {
  static constexpr const char* kName = "vector";
  using List = std::vector<std::u16string>;
  static void Fill(List& list, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      list.push_back(Texts()[i]);
      ChurnHeap(1);
    }
  }
  static std::size_t Pass(const List& list) {
    std::size_t n = 0;
    for (const std::u16string& w : list) {
      n += w.size();
    }
    return n;
  }
};

template <class C> void RangeForLength(benchmark::State& state) {
  typename C::List list;
  C::Fill(list, N(state));
  const typename C::List& readOnly = list;
  for (auto _ : state) {
    benchmark::DoNotOptimize(C::Pass(readOnly));
  }
  SetElements(state, static_cast<double>(N(state)));
}

// --- LongText --------------------------------------------------------------------------------

constexpr std::size_t kLongText = std::size_t{64} << 20;

const std::string& LongUtf8() {
  static const std::string text = [] {
    std::string out(kLongText, 'a');
    std::uint32_t seed = 12345;
    for (char& c : out) {
      seed = seed * 1103515245u + 12345u;
      const unsigned pick = (seed >> 16) % 64;
      c = static_cast<char>(pick < 26 ? 'a' + pick : pick < 52 ? 'A' + (pick - 26) : ' ');
    }
    return out;
  }();
  return text;
}

struct AddUtf8 {
  static constexpr const char* kName = "KQ_add_utf8";
};
struct MemcpyUtf8 {
  static constexpr const char* kName = "memcpy";
};
struct FindExactLong {
  static constexpr const char* kName = "KQ_find_exact";
};
struct MemcmpLong {
  static constexpr const char* kName = "memcmp";
};

template <class C> void LongText(benchmark::State& state);

template <> void LongText<AddUtf8>(benchmark::State& state) {
  const std::string& text = LongUtf8();
  for (auto _ : state) {
    state.PauseTiming();
    kq_string_array* array = kq_string_array_new(0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(kq_string_array_add_utf8(array, text.data(), text.size(), nullptr));
    state.PauseTiming();
    kq_string_array_free(array);
    state.ResumeTiming();
  }
  SetElements(state, static_cast<double>(text.size()));
}

template <> void LongText<MemcpyUtf8>(benchmark::State& state) {
  const std::string& text = LongUtf8();
  std::string copy(text.size(), ' ');
  for (auto _ : state) {
    std::memcpy(copy.data(), text.data(), text.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  SetElements(state, static_cast<double>(text.size()));
}

template <> void LongText<FindExactLong>(benchmark::State& state) {
  const CKQString element = CKQString::FromUtf8(LongUtf8());
  const CKQString query(element.View());
  CKQStringArray array;
  array.Add(u"before");
  array.Add(element);
  array.Add(u"after");
  for (auto _ : state) {
    benchmark::DoNotOptimize(array.FindString(query, 0));
  }
  SetElements(state, static_cast<double>(element.GetLength()));
}

template <> void LongText<MemcmpLong>(benchmark::State& state) {
  const CKQString element = CKQString::FromUtf8(LongUtf8());
  const CKQString query(element.View());
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memcmp(element.Data(), query.Data(),
                                         std::size_t{element.GetLength()} * sizeof(char16_t)));
  }
  SetElements(state, static_cast<double>(element.GetLength()));
}

// --- registration ----------------------------------------------------------------------------

KQB_ROW(SortedLoad, LoadAdd, Capped({100000}));
KQB_ROW(SortedLoad, LoadBulk, Capped({100000}));
KQB_ROW(SortedLoad, LoadDerived, Capped({100000}));
// Each iteration loads 990,000 strings untimed first: a few iterations.
KQB_ROW(MarginalAdd, MarginalAddColumn, Capped({1000000}), 3);
KQB_ROW(MarginalAdd, MarginalAddIndexColumn, Capped({1000000}), 3);
KQB_ROW(MarginalAdd, MarginalDerivedColumn, Capped({1000000}), 2);
KQB_ROW(MarginalAdd, LoadBulk, Capped({1000000}), 3);
KQB_ROW(AddReadPairs, PairsKq, Capped({100000}));
KQB_ROW(AddReadPairs, PairsDerived, Capped({100000}));
KQB_ROW(AddReadPairs, PairsVector, Capped({100000}));
KQB_ROW(RangeForLength, RangeKq, Capped({100000, 1000000}));
KQB_ROW(RangeForLength, RangeModel, Capped({100000, 1000000}));
KQB_ROW(RangeForLength, RangeVector, Capped({100000, 1000000}));
KQB_ROW(LongText, AddUtf8, {1}, 5);
KQB_ROW(LongText, MemcpyUtf8, {1}, 20);
KQB_ROW(LongText, FindExactLong, {1}, 10);
KQB_ROW(LongText, MemcmpLong, {1}, 20);

} // namespace
} // namespace kqb
