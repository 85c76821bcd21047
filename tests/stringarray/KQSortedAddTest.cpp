// Sorted Add one string at a time, against a model that inserts each string where Add says it
// goes (before the first element that does not sort before it): the positions Add reports, and
// every read between the adds (GetAt, operator[], iteration, searches, the whole-array operations,
// the flat array, removal), see the array as the model holds it, whether the additions waited in
// the array's run or not.  Derived classes, which read the slots themselves, see every Add in its
// slot at once; readers on several threads see the same array.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "KQResultCodes.h"
#include "KQStringArray.h"
#include "KQStringArrayC.h"
#include "KQTestAccess.h"
#include "KQTestSupport.h"
#include "KQTuning.h"

using namespace kqtest;

namespace {

using Model = std::vector<std::u16string>;

int CompareNoCase(const std::u16string& a, const std::u16string& b) {
  return U16(a).CompareNoCase(U16(b));
}

// Where Add puts `text`, and the model after it.
unsigned ModelAdd(Model& model, const std::u16string& text) {
  const auto at = std::lower_bound(
      model.begin(), model.end(), text,
      [](const std::u16string& a, const std::u16string& b) { return CompareNoCase(a, b) < 0; });
  const auto position = static_cast<unsigned>(at - model.begin());
  model.insert(at, text);
  return position;
}

unsigned ModelFind(const Model& model, const std::u16string& text, bool noCase) {
  for (std::size_t i = 0; i < model.size(); ++i) {
    if (noCase ? CompareNoCase(model[i], text) == 0 : model[i] == text) {
      return static_cast<unsigned>(i);
    }
  }
  return KQ_NO_INDEX;
}

// A word of 0 .. `lengths` - 1 units drawn from `letters`.
std::u16string RandomWord(std::mt19937& rng, std::u16string_view letters, unsigned lengths) {
  std::u16string word(rng() % lengths, u'a');
  for (char16_t& unit : word) {
    unit = letters[rng() % letters.size()];
  }
  return word;
}

// Short words over a few letters in both cases (and one beyond ASCII), the empty text among them:
// many equal without regard to case, some equal exactly.
std::vector<std::u16string> Words(std::size_t count, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::u16string> words;
  for (std::size_t i = 0; i < count; ++i) {
    words.push_back(RandomWord(rng, u"abcABC\u00e9\u00c9", 5));
  }
  return words;
}

Model ByGetAt(CKQStringArray& array) {
  Model out;
  for (unsigned i = 0; i < array.GetSize(); ++i) {
    out.push_back(Units(array.GetAt(i)));
  }
  return out;
}

Model BySubscript(const CKQStringArray& array) {
  Model out;
  for (unsigned i = 0; i < array.GetSize(); ++i) {
    out.push_back(Units(array[i]));
  }
  return out;
}

Model ByIteration(const CKQStringArray& array) {
  Model out;
  for (const CKQString& text : array) {
    out.push_back(std::u16string(text.View()));
  }
  return out;
}

// A read between the adds, checked against the model (which it may change, as RemoveAt does).
struct Read {
  const char* name;
  std::function<void(CKQStringArray&, Model&, const std::vector<std::u16string>&)> check;
};

const Read kReads[] = {
    {"GetAt", [](CKQStringArray& a, Model& m, auto&) { EXPECT_EQ(ByGetAt(a), m); }},
    {"Subscript", [](CKQStringArray& a, Model& m, auto&) { EXPECT_EQ(BySubscript(a), m); }},
    {"Iteration", [](CKQStringArray& a, Model& m, auto&) { EXPECT_EQ(ByIteration(a), m); }},
    {"AtFrontBack",
     [](CKQStringArray& a, Model& m, auto&) {
       const CKQStringArray& c = a;
       EXPECT_EQ(std::u16string(c.back().View()), m.back());
       EXPECT_EQ(std::u16string(c.front().View()), m.front());
       for (unsigned i = 0; i < m.size(); i += 5) {
         EXPECT_EQ(std::u16string(c.at(i).View()), m[i]) << i;
       }
     }},
    {"EqualToACopy",
     [](CKQStringArray& a, Model& m, auto&) {
       CKQStringArray copy;
       for (const std::u16string& text : m) {
         copy.Add(text, nullptr);
       }
       EXPECT_TRUE(a == copy);
     }},
    {"FindString",
     [](CKQStringArray& a, Model& m, const std::vector<std::u16string>& words) {
       for (std::size_t i = 0; i < 12; ++i) {
         const std::u16string& q = words[i * 7 % words.size()];
         EXPECT_EQ(a.FindString(q, 1), ModelFind(m, q, true)) << "no case";
         EXPECT_EQ(a.FindString(q, 0), ModelFind(m, q, false)) << "exact";
       }
     }},
    {"CreateMemoryArray",
     [](CKQStringArray& a, Model& m, auto&) {
       const unsigned short** flat = nullptr;
       ASSERT_EQ(a.CreateMemoryArray(&flat), static_cast<int>(m.size()));
       for (std::size_t i = 0; i < m.size(); ++i) {
         EXPECT_EQ(Units(flat[i]), m[i]) << i;
       }
       EXPECT_EQ(flat[m.size()], nullptr);
       a.FreeMemoryArray(&flat);
     }},
    {"AppendToUnsorted",
     [](CKQStringArray& a, Model& m, auto&) {
       CKQStringArray other;
       ASSERT_EQ(other.Append(a), 1);
       EXPECT_EQ(ByGetAt(other), m);
     }},
    {"AppendToSorted",
     [](CKQStringArray& a, Model& m, auto&) {
       CKQStringArray other(1);
       ASSERT_EQ(other.Append(a), 1);
       EXPECT_EQ(ByGetAt(other), m);
     }},
    {"CopyConstructorAndPlus",
     [](CKQStringArray& a, Model& m, auto&) {
       const CKQStringArray copy(a);
       EXPECT_EQ(BySubscript(copy), m);
       CKQStringArray empty(1);
       const CKQStringArray sum = a + empty;
       EXPECT_EQ(BySubscript(sum), m);
     }},
    {"RemoveAt",
     [](CKQStringArray& a, Model& m, auto&) {
       const auto i = static_cast<unsigned>(m.size() / 3);
       ASSERT_EQ(a.RemoveAt(i), 1);
       m.erase(m.begin() + i);
       EXPECT_EQ(BySubscript(a), m);
     }},
    {"Reserve",
     [](CKQStringArray& a, Model& m, auto&) {
       ASSERT_EQ(a.Reserve(a.GetSize() * 3 + 50), 1);
       EXPECT_EQ(ByIteration(a), m);
     }},
    {"SizeOnly",
     [](CKQStringArray& a, Model& m, auto&) {
       EXPECT_EQ(a.GetSize(), m.size());
       EXPECT_EQ(a.IsEmpty(), m.empty() ? 1 : 0);
     }},
};

class SortedAdd : public testing::TestWithParam<Read> {};

// Adds with and without a position asked for, the read every 37 adds: positions and reads agree
// with the model, and the additions did gather in the run (the array is a plain CKQStringArray).
// One add in three reports nothing (such adds wait unsorted, sorted at the next add that reports
// its position), then nine in ten (long unsorted stretches, many equal without regard to case).
TEST_P(SortedAdd, PositionsAndReadsFollowTheModel) {
  const Read& read = GetParam();
  for (const std::size_t silentOf10 : {3u, 9u}) {
    SCOPED_TRACE(std::to_string(silentOf10) + " of 10 adds report no position");
    const std::vector<std::u16string> words = Words(2000, 31);
    CKQStringArray array(1);
    Model model;
    unsigned mostPending = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
      const std::u16string& word = words[i];
      const unsigned expected = ModelAdd(model, word);
      if (i % 10 < silentOf10) {
        ASSERT_EQ(array.Add(word, nullptr), 1);
      } else {
        unsigned index = 12345;
        ASSERT_EQ(array.Add(word, &index), 1);
        ASSERT_EQ(index, expected) << "add " << i;
      }
      EXPECT_EQ(Code(array), ERROR_SUCCESS);
      mostPending = std::max(mostPending, KQStringArrayTestSeam::PendingAdds(array));
      if (i % 37 == 36) {
        read.check(array, model, words);
        ASSERT_FALSE(testing::Test::HasFailure()) << read.name << " after add " << i;
      }
    }
    EXPECT_GT(mostPending, 1u);
    EXPECT_EQ(ByGetAt(array), model);
    EXPECT_EQ(KQStringArrayTestSeam::PendingAdds(array), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Reads, SortedAdd, testing::ValuesIn(kReads),
                         [](const testing::TestParamInfo<Read>& read) { return read.param.name; });

// The slots as a derived class reads them: after every Add the string is in its slot.
class SlotReader : public CKQStringArray {
public:
  SlotReader() : CKQStringArray(1) {}
  explicit SlotReader(CKQStringArray&& source) : CKQStringArray(std::move(source)) {}
  using CKQStringArray::operator=;
  Model Slots() const {
    Model out;
    for (unsigned i = 0; i < m_nCount; ++i) {
      out.push_back(std::u16string(static_cast<const CKQString*>((*m_ppStorage)[i])->View()));
    }
    return out;
  }
};

TEST(SortedAddDerived, EveryAddIsInItsSlotAtOnce) {
  const std::vector<std::u16string> words = Words(400, 5);
  SlotReader array;
  Model model;
  for (const std::u16string& word : words) {
    unsigned index = 0;
    ASSERT_EQ(array.Add(word, &index), 1);
    ASSERT_EQ(index, ModelAdd(model, word));
    ASSERT_EQ(KQStringArrayTestSeam::PendingAdds(array), 0u);
    ASSERT_EQ(array.Slots(), model);
  }
}

// A plain array with a run handed to a derived class (move construction, move assignment, a
// hand-over by Append of a temporary): the derived class finds every string in its slot.
TEST(SortedAddDerived, MovesHandOverMergedSlots) {
  const std::vector<std::u16string> words = Words(300, 9);
  const auto load = [&words](CKQStringArray& array, Model& model) {
    for (const std::u16string& word : words) {
      array.Add(word, nullptr);
      ModelAdd(model, word);
    }
    ASSERT_GT(KQStringArrayTestSeam::PendingAdds(array), 0u);
  };
  {
    CKQStringArray plain(1);
    Model model;
    load(plain, model);
    const SlotReader moved(std::move(plain));
    EXPECT_EQ(moved.Slots(), model);
  }
  {
    CKQStringArray plain(1);
    Model model;
    load(plain, model);
    SlotReader target;
    target = std::move(plain);
    EXPECT_EQ(target.Slots(), model);
  }
  {
    CKQStringArray plain(1);
    Model model;
    load(plain, model);
    SlotReader target;
    ASSERT_EQ(target.Append(std::move(plain)), 1);
    EXPECT_EQ(target.Slots(), model);
  }
}

// The key rules: a list loaded in order keeps every key known (the run holds only strings that
// land before the end); a key index built before a run is not used for it, and the searches
// after the merge find every string.
TEST(SortedAddKeys, InOrderLoadKeepsKeysAndIndexFollowsTheRun) {
  CKQStringArray array(1);
  Model model;
  for (int i = 0; i < 200; ++i) {
    const std::u16string word = u"word" + std::u16string(1, static_cast<char16_t>(u'A' + i / 26)) +
                                std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
    array.Add(word, nullptr);
    ModelAdd(model, word);
  }
  EXPECT_EQ(KQStringArrayTestSeam::PendingAdds(array), 0u);
  EXPECT_EQ(KQStringArrayTestSeam::KnownKeys(array), 200u);
  const ScopedKeyIndexRule atOnce(ScopedKeyIndexRule::kIndexAtOnce);
  EXPECT_EQ(array.FindString(u"wordAa", 1), 0u);
  EXPECT_TRUE(KQStringArrayTestSeam::HasKeyIndex(array));
  for (const std::u16string& word : Words(100, 77)) {
    array.Add(word, nullptr);
    ModelAdd(model, word);
  }
  EXPECT_GT(KQStringArrayTestSeam::PendingAdds(array), 0u);
  for (std::size_t i = 0; i < model.size(); i += 7) {
    EXPECT_EQ(array.FindString(model[i], 1), ModelFind(model, model[i], true)) << i;
    EXPECT_EQ(array.FindString(model[i], 0), ModelFind(model, model[i], false)) << i;
  }
  EXPECT_EQ(KQStringArrayTestSeam::PendingAdds(array), 0u);
}

// The C interface's arrays keep a run too; its reads merge it first.
TEST(SortedAddC, HandleReadsSeeTheOrder) {
  kq_string_array* array = kq_string_array_new(1);
  ASSERT_NE(array, nullptr);
  Model model;
  const std::vector<std::u16string> words = Words(300, 13);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const CKQString text = U16(words[i]);
    const std::string utf8 = text.ToUtf8();
    std::uint32_t index = 0;
    ASSERT_EQ(kq_string_array_add_utf8(array, utf8.data(), utf8.size(), i % 2 ? &index : nullptr),
              1);
    const unsigned expected = ModelAdd(model, words[i]);
    if (i % 2 != 0) {
      ASSERT_EQ(index, expected);
    }
  }
  ASSERT_EQ(kq_string_array_size(array), model.size());
  for (std::uint32_t i = 0; i < model.size(); ++i) {
    char buffer[64];
    const std::size_t length = kq_string_array_get_utf8(array, i, buffer, sizeof buffer);
    ASSERT_LT(length, sizeof buffer);
    EXPECT_EQ(std::string(buffer, length), U16(model[i]).ToUtf8()) << i;
  }
  kq_string_array_free(array);
}

// Readers on several threads at once, none holding the lock, find a run waiting: one of them
// merges it (under the lock), and every one sees the array in order.
TEST(SortedAddThreads, ReadersSeeTheMergedArray) {
  for (int round = 0; round < 20; ++round) {
    CKQStringArray array(1);
    Model model;
    for (const std::u16string& word : Words(500, 100 + round)) {
      array.Add(word, nullptr);
      ModelAdd(model, word);
    }
    ASSERT_GT(KQStringArrayTestSeam::PendingAdds(array), 0u);
    const CKQStringArray& shared = array;
    std::vector<Model> seen(4);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
      readers.emplace_back([&shared, &seen, &model, t] {
        switch (t) {
        case 0:
          seen[0] = BySubscript(shared);
          break;
        case 1:
          seen[1] = ByIteration(shared);
          break;
        case 2:
          for (const std::u16string& word : model) {
            if (shared.FindString(word, 1) == KQ_NO_INDEX) {
              seen[2].push_back(word);
            }
          }
          seen[2] = seen[2].empty() ? model : seen[2];
          break;
        default:
          for (unsigned i = 0; i < shared.GetSize(); ++i) {
            seen[3].push_back(Units(shared.GetAt(i)));
          }
          break;
        }
      });
    }
    for (std::thread& reader : readers) {
      reader.join();
    }
    for (const Model& view : seen) {
      EXPECT_EQ(view, model);
    }
  }
}

// Words for a large array: lengths 0 to 11 over both cases of twelve letters and one letter
// beyond ASCII, and one word in eight behind a long shared start, so that many strings agree in
// their first eight lowered units and the array has stretches of any length between strings that
// do not.
std::vector<std::u16string> VariedWords(std::size_t count, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::u16string> words;
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string word = RandomWord(rng, u"abcdefghijklABCDEFGHIJKL\u00e9\u00c9", 12);
    if (rng() % 8 == 0) {
      word = (rng() % 2 == 0 ? u"SharedStart" : u"sharedstart") + word;
    }
    words.push_back(word);
  }
  return words;
}

// A model of a large sorted array: the strings in order, as pointers into a pool, so that an
// insertion moves pointers and a comparison builds no string.
class LargeModel {
public:
  const CKQString& Pool(const std::u16string& text) { return m_pool.emplace_back(U16(text)); }
  unsigned Add(const CKQString& text) {
    const auto at = std::lower_bound(
        m_order.begin(), m_order.end(), &text,
        [](const CKQString* a, const CKQString* b) { return a->CompareNoCase(*b) < 0; });
    const auto position = static_cast<unsigned>(at - m_order.begin());
    m_order.insert(at, &text);
    return position;
  }
  void Erase(unsigned position) { m_order.erase(m_order.begin() + position); }
  std::size_t Size() const { return m_order.size(); }
  const CKQString& At(std::size_t i) const { return *m_order[i]; }
  // Takes the array's own order (after an operation whose placing of equal strings is its own
  // rule), checking that it is one.
  void Take(const CKQStringArray& array) {
    m_order.clear();
    for (const CKQString& text : array) {
      m_order.push_back(&m_pool.emplace_back(text));
    }
    EXPECT_TRUE(
        std::is_sorted(m_order.begin(), m_order.end(), [](const CKQString* a, const CKQString* b) {
          return a->CompareNoCase(*b) < 0;
        }));
  }
  // Whether the array holds exactly the model's strings, in its order.
  bool Matches(const CKQStringArray& array) const {
    return array.GetSize() == m_order.size() &&
           std::equal(array.begin(), array.end(), m_order.begin(),
                      [](const CKQString& a, const CKQString* b) { return a.View() == b->View(); });
  }

private:
  std::deque<CKQString> m_pool;
  std::vector<const CKQString*> m_order;
};

// A sorted array loaded in bulk past the size where Adds that report their position search the
// slots' sampled starts first, then given thousands of such Adds, with a change of every kind the
// samples must follow (a merge of the run, a removal, an Append that rewrites slots, the slots
// doubling) every few hundred: every position reported, and the array at the end, agree with the
// model.
TEST(SortedAddLarge, PositionsFollowTheModelThroughEveryChange) {
  const unsigned loaded = kq::tuning::kFencesFrom;
  const std::vector<std::u16string> words = VariedWords(loaded + 17000, 41);
  CKQStringArray array(1);
  ASSERT_EQ(array.AddRange(words.begin(), words.begin() + loaded), 1);
  LargeModel model;
  model.Take(array);
  const std::vector<std::function<void()>> changes = {
      [&] { EXPECT_TRUE(model.Matches(array)); }, // a read merges the run
      [&] {
        const auto i = static_cast<unsigned>(model.Size() / 2 + 3);
        ASSERT_EQ(array.RemoveAt(i), 1);
        model.Erase(i);
      },
      [&] {
        ASSERT_EQ(array.RemoveAt(0), 1);
        model.Erase(0);
      },
      [&] {
        CKQStringArray few(1);
        for (const std::u16string& word :
             VariedWords(40, static_cast<std::uint32_t>(model.Size()))) {
          few.Add(word, nullptr);
        }
        ASSERT_EQ(array.Append(few), 1);
        model.Take(array);
      },
  };
  for (std::size_t i = loaded; i < words.size(); ++i) {
    const CKQString& text = model.Pool(words[i]);
    unsigned index = 0;
    ASSERT_EQ(array.Add(text, &index), 1);
    ASSERT_EQ(index, model.Add(text)) << "add " << i;
    if (i % 400 == 399) {
      changes[(i / 400) % changes.size()]();
      ASSERT_FALSE(testing::Test::HasFailure()) << "after add " << i;
    }
  }
  EXPECT_TRUE(model.Matches(array));
  for (std::size_t i = 0; i < model.Size(); i += 997) {
    const unsigned found = array.FindString(model.At(i), 1);
    ASSERT_LT(found, model.Size());
    EXPECT_EQ(model.At(found).CompareNoCase(model.At(i)), 0) << i;
    EXPECT_TRUE(found == 0 || model.At(found - 1).CompareNoCase(model.At(i)) < 0) << i;
  }
}

} // namespace
