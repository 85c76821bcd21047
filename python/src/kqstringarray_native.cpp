// kqstringarray._native: the StringArray type of the Python package, calling the C++ library
// directly.
//
// The type is made from a spec with the package's pure-Python SequenceMixin (_common.py) as its
// base: the slots and methods below are the hot reads (len, item, slice, `in`, iteration,
// index without bounds) and the primitives the mixin builds the rest of the list protocol on,
// so every rule of the protocol is written once, in Python, and the common operations pay one
// C call.  Built against the stable ABI (Py_LIMITED_API, an abi3 module); built without
// Py_LIMITED_API (for one CPython version) it reads and makes str objects through their own
// storage instead of the API's copying calls.
//
// Text: a str passes as UTF-16 (code points above U+FFFF as surrogate pairs); a str holding a
// lone high surrogate directly followed by a lone low one cannot be kept apart in UTF-16, so it
// is refused (KQValueError) and never found.  bytes and bytearray are UTF-8, read by
// CKQString::FromUtf8 (ill-formed sequences become U+FFFD).
//
// Threads: every call here holds the interpreter's lock while it touches the array, so no two
// Python threads ever reach one array at once, and reads take the elements in place
// (CKQStringArray's iterators, no lock, no copy).  The one piece of library work done without
// the interpreter's lock is ordering the texts being loaded into a sorted array, in a staging
// array no other thread can see.  The array's own lock is therefore never needed against other
// Python threads; the array stays the library's, and a free-threaded interpreter is not
// supported (no abi3 there either).
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "KQStringArray.h"
#include "KQStringArrayC.h"

namespace {

constexpr unsigned kNoIndex = 0xFFFFFFFFu;
constexpr std::uint32_t kErrorOutOfMemory = 14;
constexpr std::uint32_t kErrorInvalidParameter = 87;
constexpr std::uint32_t kErrorNotFound = 1168;
constexpr std::uint32_t kErrorInvalidIndex = 1413;

// The exception classes of _common.py and the mixin's index(), taken at import.
PyObject* g_indexError = nullptr;
PyObject* g_valueError = nullptr;
PyObject* g_memoryError = nullptr;
PyObject* g_mixinIndex = nullptr;
PyTypeObject* g_arrayType = nullptr;
PyTypeObject* g_iterType = nullptr;

// The library's array with the slot rearrangements a derived class may make (see the protected
// section of KQStringArray.h): each follows CreateInsertionPoint(count), which makes the array
// take its keys afresh at the next search.
class NativeArray final : public CKQStringArray {
public:
  using CKQStringArray::CKQStringArray;

  // The element at `position` (< the count), read from its slot: this class is derived, so the
  // array keeps every string in its slot at once (no run of sorted additions waits), and the
  // interpreter's lock keeps writers away while the reference is used.
  const CKQString& Text(unsigned position) const noexcept {
    return kq::StringSlot::Read((*m_ppStorage)[position]);
  }
  // The element count, as GetSize gives it, without the call (every change of it is made by a
  // call of this module, under the interpreter's lock).
  unsigned Count() const noexcept { return m_nCount; }

  // Moves the last element to `index` (<= the last position): an insertion after an Add at the
  // end of an unsorted array.  O(n - index) slot moves.
  void MoveLastTo(unsigned index) {
    const unsigned count = GetSize();
    if (count == 0 || index >= count - 1) {
      return;
    }
    CreateInsertionPoint(count);
    void** slots = *m_ppStorage;
    std::rotate(slots + index, slots + count - 1, slots + count);
  }

  // Reverses the order of the elements (an unsorted array).
  void Reverse() {
    const unsigned count = GetSize();
    if (count < 2) {
      return;
    }
    CreateInsertionPoint(count);
    std::reverse(*m_ppStorage, *m_ppStorage + count);
  }

  // Empties the array and sets its order flag.
  void Reset(int sorted) { InitObject(sorted); }
};

struct ArrayObject {
  PyObject_HEAD NativeArray* array; // owned; null once closed
};

struct IterObject {
  PyObject_HEAD PyObject* owner; // the array iterated (a strong reference), null when done
  Py_ssize_t next;
};

PyObject* Raise(PyObject* type, const char* message, std::uint32_t code) {
  PyObject* error = PyObject_CallFunction(type, "sI", message, static_cast<unsigned>(code));
  if (error != nullptr) {
    PyErr_SetObject(type, error);
    Py_DECREF(error);
  }
  return nullptr;
}

PyObject* RaiseIndex(Py_ssize_t index) {
  PyObject* message = PyUnicode_FromFormat("string array index %zd out of range", index);
  if (message == nullptr) {
    return nullptr;
  }
  PyObject* error =
      PyObject_CallFunction(g_indexError, "OI", message, static_cast<unsigned>(kErrorInvalidIndex));
  Py_DECREF(message);
  if (error != nullptr) {
    PyErr_SetObject(g_indexError, error);
    Py_DECREF(error);
  }
  return nullptr;
}

PyObject* RaiseMemory(const char* what) { return Raise(g_memoryError, what, kErrorOutOfMemory); }

NativeArray* Live(PyObject* self) {
  NativeArray* array = reinterpret_cast<ArrayObject*>(self)->array;
  if (array == nullptr) {
    PyErr_SetString(PyExc_ValueError, "the string array is closed");
  }
  return array;
}

// --- str <-> UTF-16 ---------------------------------------------------------------------------

// The UTF-16 units of one text: inline for short texts, on the heap for long ones.
class Units {
public:
  std::u16string_view View() const { return {m_data, m_size}; }
  char16_t* Prepare(std::size_t capacity) {
    if (capacity <= sizeof(m_small) / sizeof(m_small[0])) {
      m_data = m_small;
    } else {
      m_big.resize(capacity);
      m_data = m_big.data();
    }
    return m_data;
  }
  void SetSize(std::size_t size) { m_size = size; }

private:
  char16_t m_small[128];
  std::vector<char16_t> m_big;
  char16_t* m_data = m_small;
  std::size_t m_size = 0;
};

enum class Converted { kOk, kNotHoldable, kError };

bool IsHigh(std::uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(std::uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Writes the code points as UTF-16 into `out` (room for 2 * count units) and returns the number
// of units, or -1 when a lone high surrogate is directly followed by a lone low one.
template <class CodePoint>
std::ptrdiff_t EncodeUtf16(const CodePoint* points, std::size_t count, char16_t* out) {
  std::size_t units = 0;
  bool afterHigh = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t c = points[i];
    if (c >= 0x10000) {
      out[units++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out[units++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      afterHigh = false;
      continue;
    }
    if (afterHigh && IsLow(c)) {
      return -1;
    }
    afterHigh = IsHigh(c);
    out[units++] = static_cast<char16_t>(c);
  }
  return static_cast<std::ptrdiff_t>(units);
}

#ifdef Py_LIMITED_API
// Decodes well-formed UTF-8 (as the str's own UTF-8 form is) into `out` (room for `length`
// units: UTF-16 never takes more units than UTF-8 takes bytes); returns the number of units.
std::size_t DecodeUtf8(const unsigned char* bytes, std::size_t length, char16_t* out) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < length;) {
    const unsigned lead = bytes[i];
    std::uint32_t c = 0;
    if (lead < 0x80) {
      c = lead;
      i += 1;
    } else if (lead < 0xE0) {
      c = ((lead & 0x1Fu) << 6) | (bytes[i + 1] & 0x3Fu);
      i += 2;
    } else if (lead < 0xF0) {
      c = ((lead & 0x0Fu) << 12) | ((bytes[i + 1] & 0x3Fu) << 6) | (bytes[i + 2] & 0x3Fu);
      i += 3;
    } else {
      c = ((lead & 0x07u) << 18) | ((bytes[i + 1] & 0x3Fu) << 12) | ((bytes[i + 2] & 0x3Fu) << 6) |
          (bytes[i + 3] & 0x3Fu);
      i += 4;
    }
    if (c >= 0x10000) {
      out[units++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out[units++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out[units++] = static_cast<char16_t>(c);
    }
  }
  return units;
}
#endif

Converted FromStr(PyObject* text, Units& units) {
#ifdef Py_LIMITED_API
  // The str's UTF-8 form, which an ASCII str hands out without a copy (others make it once and
  // keep it): it exists for every str without surrogate code points, and such a str holds no
  // pair UTF-16 would join.  A str with surrogates is read code point by code point below.
  Py_ssize_t bytes = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(text, &bytes);
  if (utf8 != nullptr) {
    char16_t* out = units.Prepare(static_cast<std::size_t>(bytes));
    units.SetSize(DecodeUtf8(reinterpret_cast<const unsigned char*>(utf8),
                             static_cast<std::size_t>(bytes), out));
    return Converted::kOk;
  }
  if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) {
    return Converted::kError;
  }
  PyErr_Clear();
  const Py_ssize_t length = PyUnicode_GetLength(text);
  if (length < 0) {
    return Converted::kError;
  }
  Py_UCS4 small[64];
  std::unique_ptr<Py_UCS4[]> big;
  Py_UCS4* points = small;
  if (length > 64) {
    big.reset(new (std::nothrow) Py_UCS4[length]);
    if (!big) {
      PyErr_NoMemory();
      return Converted::kError;
    }
    points = big.get();
  }
  if (length > 0 && PyUnicode_AsUCS4(text, points, length, 0) == nullptr) {
    return Converted::kError;
  }
  const std::ptrdiff_t size = EncodeUtf16(points, static_cast<std::size_t>(length),
                                          units.Prepare(2 * static_cast<std::size_t>(length)));
#else
  // The str's own storage: one or two bytes a code point copy straight (a two-byte str is
  // checked for the pair UTF-16 would join); four bytes need surrogate pairs.
  const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
  const void* data = PyUnicode_DATA(text);
  std::ptrdiff_t size = 0;
  switch (PyUnicode_KIND(text)) {
  case PyUnicode_1BYTE_KIND: {
    const auto* bytes = static_cast<const Py_UCS1*>(data);
    char16_t* out = units.Prepare(static_cast<std::size_t>(length));
    std::copy(bytes, bytes + length, out);
    size = length;
    break;
  }
  case PyUnicode_2BYTE_KIND:
    size = EncodeUtf16(static_cast<const Py_UCS2*>(data), static_cast<std::size_t>(length),
                       units.Prepare(static_cast<std::size_t>(length)));
    break;
  default:
    size = EncodeUtf16(static_cast<const Py_UCS4*>(data), static_cast<std::size_t>(length),
                       units.Prepare(2 * static_cast<std::size_t>(length)));
    break;
  }
#endif
  if (size < 0) {
    return Converted::kNotHoldable;
  }
  units.SetSize(static_cast<std::size_t>(size));
  return Converted::kOk;
}

// A new str holding the UTF-16 text `view` (surrogate pairs joined, lone surrogates kept).
PyObject* ToStr(std::u16string_view view) {
  const std::size_t size = view.size();
  char16_t widest = 0;
  for (const char16_t unit : view) {
    widest = std::max(widest, unit);
  }
#ifndef Py_LIMITED_API
  // The str's own storage, written directly: one byte a code point up to U+00FF, two up to
  // U+FFFF when no surrogate is present.
  if (widest < 0xD800 ||
      (widest >= 0xE000 && std::none_of(view.begin(), view.end(),
                                        [](char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }))) {
    PyObject* text = PyUnicode_New(static_cast<Py_ssize_t>(size), widest);
    if (text == nullptr) {
      return nullptr;
    }
    if (PyUnicode_KIND(text) == PyUnicode_1BYTE_KIND) {
      std::copy(view.begin(), view.end(), PyUnicode_1BYTE_DATA(text));
    } else {
      std::copy(view.begin(), view.end(), PyUnicode_2BYTE_DATA(text));
    }
    return text;
  }
#endif
  if (widest < 0x100) {
    // One byte a code point: ASCII through the UTF-8 decoder's ASCII path, the rest of Latin-1
    // through the Latin-1 decoder (both straight copies into the new str).
    char small[256];
    std::string big;
    char* bytes = small;
    if (size > sizeof(small)) {
      big.resize(size);
      bytes = big.data();
    }
    std::transform(view.begin(), view.end(), bytes,
                   [](char16_t unit) { return static_cast<char>(unit); });
    return widest < 0x80 ? PyUnicode_FromStringAndSize(bytes, static_cast<Py_ssize_t>(size))
                         : PyUnicode_DecodeLatin1(bytes, static_cast<Py_ssize_t>(size), nullptr);
  }
  int order = std::endian::native == std::endian::little ? -1 : 1;
  return PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(view.data()),
                               static_cast<Py_ssize_t>(size * sizeof(char16_t)), "surrogatepass",
                               &order);
}

// bytes or bytearray read as UTF-8; false (TypeError set) for anything else.
bool FromBytes(PyObject* value, CKQString& text) {
  char* data = nullptr;
  Py_ssize_t length = 0;
  if (PyBytes_Check(value)) {
    if (PyBytes_AsStringAndSize(value, &data, &length) < 0) {
      return false;
    }
  } else if (PyByteArray_Check(value)) {
    data = PyByteArray_AsString(value);
    length = PyByteArray_Size(value);
  } else {
    PyErr_Format(PyExc_TypeError, "a string array holds str (or bytes as UTF-8), not %s",
                 Py_TYPE(value) == nullptr ? "?" : "this type");
    return false;
  }
  text = CKQString::FromUtf8(std::string_view(data, static_cast<std::size_t>(length)));
  return true;
}

PyObject* TypeRefused(PyObject* value) {
  PyObject* name = PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(value)), "__name__");
  if (name != nullptr) {
    PyErr_Format(PyExc_TypeError, "a string array holds str (or bytes as UTF-8), not %U", name);
    Py_DECREF(name);
  }
  return nullptr;
}

PyObject* NotHoldable(PyObject* text) {
  PyObject* message = PyUnicode_FromFormat(
      "%R holds a surrogate pair as two code points, which UTF-16 cannot keep apart", text);
  if (message == nullptr) {
    return nullptr;
  }
  PyObject* error = PyObject_CallFunction(g_valueError, "OI", message,
                                          static_cast<unsigned>(kErrorInvalidParameter));
  Py_DECREF(message);
  if (error != nullptr) {
    PyErr_SetObject(g_valueError, error);
    Py_DECREF(error);
  }
  return nullptr;
}

// One text argument as the library takes it: UTF-16 units (str) or a CKQString (bytes).
struct TextArg {
  Units units;
  CKQString string;
  bool isString = false;
  std::u16string_view View() const { return isString ? string.View() : units.View(); }
};

// Reads a text to store: false with TypeError or KQValueError set.
bool ReadText(PyObject* value, TextArg& arg) {
  if (PyUnicode_Check(value)) {
    switch (FromStr(value, arg.units)) {
    case Converted::kOk:
      return true;
    case Converted::kNotHoldable:
      NotHoldable(value);
      return false;
    case Converted::kError:
      return false;
    }
  }
  if (PyBytes_Check(value) || PyByteArray_Check(value)) {
    arg.isString = true;
    return FromBytes(value, arg.string);
  }
  TypeRefused(value);
  return false;
}

// The first index of `value` (exactly, or without regard to case), kNoIndex when absent or
// when it is a str the array cannot hold; false with an exception set for another type.
bool Find(NativeArray& array, PyObject* value, int noCase, unsigned& found) {
  const CKQStringArray& reader = array;
  if (PyUnicode_Check(value)) {
    Units units;
    switch (FromStr(value, units)) {
    case Converted::kOk:
      found = reader.FindString(units.View(), noCase);
      return true;
    case Converted::kNotHoldable:
      found = kNoIndex;
      return true;
    case Converted::kError:
      return false;
    }
  }
  CKQString text;
  if (PyBytes_Check(value) || PyByteArray_Check(value)) {
    if (!FromBytes(value, text)) {
      return false;
    }
    found = reader.FindString(text, noCase);
    return true;
  }
  TypeRefused(value);
  return false;
}

PyObject* Element(NativeArray& array, Py_ssize_t position) {
  if (position < 0 || static_cast<std::size_t>(position) >= array.Count()) {
    return RaiseIndex(position);
  }
  return ToStr(array.Text(static_cast<unsigned>(position)).View());
}

// A position from a Python int (negative from the end); -1 with an exception set.
Py_ssize_t Position(NativeArray& array, PyObject* index) {
  Py_ssize_t value = PyNumber_AsSsize_t(index, nullptr);
  if (value == -1 && PyErr_Occurred()) {
    if (!PyErr_ExceptionMatches(PyExc_OverflowError)) {
      return -1;
    }
    PyErr_Clear();
    RaiseIndex(PY_SSIZE_T_MAX);
    return -1;
  }
  const auto size = static_cast<Py_ssize_t>(array.GetSize());
  const Py_ssize_t position = value < 0 ? value + size : value;
  if (position < 0 || position >= size) {
    RaiseIndex(value);
    return -1;
  }
  return position;
}

// --- the type's slots -------------------------------------------------------------------------

PyObject* ArrayNew(PyTypeObject* type, PyObject* /*args*/, PyObject* /*kwargs*/) {
  auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
  PyObject* self = alloc(type, 0);
  if (self == nullptr) {
    return nullptr;
  }
  reinterpret_cast<ArrayObject*>(self)->array = new (std::nothrow) NativeArray(0);
  if (reinterpret_cast<ArrayObject*>(self)->array == nullptr) {
    Py_DECREF(self);
    return RaiseMemory("cannot create a string array");
  }
  return self;
}

int ArrayInit(PyObject* self, PyObject* args, PyObject* kwargs) {
  static const char* names[] = {"items", "sorted", nullptr};
  PyObject* items = nullptr;
  int sorted = 0;
  if (PyArg_ParseTupleAndKeywords(args, kwargs, "|Op:StringArray", const_cast<char**>(names),
                                  &items, &sorted) == 0) {
    return -1;
  }
  auto* object = reinterpret_cast<ArrayObject*>(self);
  if (object->array == nullptr) {
    object->array = new (std::nothrow) NativeArray(sorted ? 1 : 0);
    if (object->array == nullptr) {
      RaiseMemory("cannot create a string array");
      return -1;
    }
  } else {
    object->array->Reset(sorted ? 1 : 0);
  }
  if (items != nullptr) {
    PyObject* done = PyObject_CallMethod(self, "extend", "O", items);
    if (done == nullptr) {
      return -1;
    }
    Py_DECREF(done);
  }
  return 0;
}

void ArrayDealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  delete reinterpret_cast<ArrayObject*>(self)->array;
  reinterpret_cast<ArrayObject*>(self)->array = nullptr;
  auto release = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  release(self);
  Py_DECREF(type);
}

Py_ssize_t ArrayLength(PyObject* self) {
  NativeArray* array = Live(self);
  return array == nullptr ? -1 : static_cast<Py_ssize_t>(array->GetSize());
}

PyObject* ArrayItem(PyObject* self, Py_ssize_t index) {
  NativeArray* array = Live(self);
  return array == nullptr ? nullptr : Element(*array, index);
}

PyObject* ArraySubscript(PyObject* self, PyObject* index) {
  NativeArray* array = Live(self);
  if (array == nullptr) {
    return nullptr;
  }
  if (PyLong_CheckExact(index)) {
    // The common case first: a plain int.
    const Py_ssize_t value = PyLong_AsSsize_t(index);
    if (value == -1 && PyErr_Occurred() != nullptr) {
      PyErr_Clear(); // too large for Py_ssize_t: out of range all the same
      return RaiseIndex(PY_SSIZE_T_MAX);
    }
    const auto size = static_cast<Py_ssize_t>(array->Count());
    const Py_ssize_t position = value < 0 ? value + size : value;
    if (position < 0 || position >= size) {
      return RaiseIndex(value);
    }
    return ToStr(array->Text(static_cast<unsigned>(position)).View());
  }
  if (PySlice_Check(index)) {
    Py_ssize_t start = 0;
    Py_ssize_t stop = 0;
    Py_ssize_t step = 0;
    if (PySlice_Unpack(index, &start, &stop, &step) < 0) {
      return nullptr;
    }
    const Py_ssize_t count =
        PySlice_AdjustIndices(static_cast<Py_ssize_t>(array->GetSize()), &start, &stop, step);
    PyObject* list = PyList_New(count);
    if (list == nullptr) {
      return nullptr;
    }
    auto it = array->begin();
    for (Py_ssize_t i = 0, position = start; i < count; ++i, position += step) {
      PyObject* text = ToStr(it[position].View());
      if (text == nullptr) {
        Py_DECREF(list);
        return nullptr;
      }
      PyList_SetItem(list, i, text);
    }
    return list;
  }
  if (!PyLong_Check(index) && PyIndex_Check(index) == 0) {
    PyObject* name =
        PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(index)), "__name__");
    if (name != nullptr) {
      PyErr_Format(PyExc_TypeError, "string array indices must be integers or slices, not %U",
                   name);
      Py_DECREF(name);
    }
    return nullptr;
  }
  const Py_ssize_t position = Position(*array, index);
  return position < 0 ? nullptr : ToStr(array->Text(static_cast<unsigned>(position)).View());
}

int ArrayContains(PyObject* self, PyObject* value) {
  NativeArray* array = Live(self);
  if (array == nullptr) {
    return -1;
  }
  if (!PyUnicode_Check(value) && !PyBytes_Check(value) && !PyByteArray_Check(value)) {
    return 0;
  }
  unsigned found = kNoIndex;
  if (!Find(*array, value, 0, found)) {
    return -1;
  }
  return found != kNoIndex ? 1 : 0;
}

PyObject* ArrayIter(PyObject* self) {
  if (Live(self) == nullptr) {
    return nullptr;
  }
  auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(g_iterType, Py_tp_alloc));
  PyObject* iter = alloc(g_iterType, 0);
  if (iter == nullptr) {
    return nullptr;
  }
  Py_INCREF(self);
  reinterpret_cast<IterObject*>(iter)->owner = self;
  reinterpret_cast<IterObject*>(iter)->next = 0;
  return iter;
}

// --- methods ----------------------------------------------------------------------------------

// index(text, start=0, stop=sys.maxsize, no_case=False): the plain call here, one with bounds
// through the mixin's index().
PyObject* ArrayIndex(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  NativeArray* array = Live(self);
  if (array == nullptr) {
    return nullptr;
  }
  PyObject* noCase = nullptr;
  bool plain = nargs == 1;
  if (plain && kwnames != nullptr) {
    const Py_ssize_t named = PyTuple_Size(kwnames);
    plain =
        named == 1 && PyUnicode_CompareWithASCIIString(PyTuple_GetItem(kwnames, 0), "no_case") == 0;
    noCase = plain ? args[1] : nullptr;
  }
  if (!plain) {
    // The mixin's index() with the same arguments.
    const Py_ssize_t named = kwnames == nullptr ? 0 : PyTuple_Size(kwnames);
    PyObject* positional = PyTuple_New(nargs + 1);
    PyObject* keywords = named > 0 ? PyDict_New() : nullptr;
    if (positional == nullptr || (named > 0 && keywords == nullptr)) {
      Py_XDECREF(positional);
      Py_XDECREF(keywords);
      return nullptr;
    }
    Py_INCREF(self);
    PyTuple_SetItem(positional, 0, self);
    for (Py_ssize_t i = 0; i < nargs; ++i) {
      Py_INCREF(args[i]);
      PyTuple_SetItem(positional, i + 1, args[i]);
    }
    for (Py_ssize_t i = 0; i < named; ++i) {
      if (PyDict_SetItem(keywords, PyTuple_GetItem(kwnames, i), args[nargs + i]) < 0) {
        Py_DECREF(positional);
        Py_DECREF(keywords);
        return nullptr;
      }
    }
    PyObject* result = PyObject_Call(g_mixinIndex, positional, keywords);
    Py_DECREF(positional);
    Py_XDECREF(keywords);
    return result;
  }
  int caseless = 0;
  if (noCase != nullptr && (caseless = PyObject_IsTrue(noCase)) < 0) {
    return nullptr;
  }
  unsigned found = kNoIndex;
  if (!Find(*array, args[0], caseless, found)) {
    return nullptr;
  }
  if (found == kNoIndex) {
    PyObject* message = PyUnicode_FromFormat("%R is not in the string array", args[0]);
    if (message != nullptr) {
      PyObject* error =
          PyObject_CallFunction(g_valueError, "OI", message, static_cast<unsigned>(kErrorNotFound));
      Py_DECREF(message);
      if (error != nullptr) {
        PyErr_SetObject(g_valueError, error);
        Py_DECREF(error);
      }
    }
    return nullptr;
  }
  return PyLong_FromUnsignedLong(found);
}

PyObject* ArrayFind(PyObject* self, PyObject* args) {
  PyObject* text = nullptr;
  int noCase = 0;
  if (PyArg_ParseTuple(args, "Op:_find", &text, &noCase) == 0) {
    return nullptr;
  }
  NativeArray* array = Live(self);
  unsigned found = kNoIndex;
  if (array == nullptr || !Find(*array, text, noCase, found)) {
    return nullptr;
  }
  return PyLong_FromUnsignedLong(found);
}

PyObject* ArrayGet(PyObject* self, PyObject* index) {
  NativeArray* array = Live(self);
  if (array == nullptr) {
    return nullptr;
  }
  const Py_ssize_t position = PyNumber_AsSsize_t(index, PyExc_IndexError);
  if (position == -1 && PyErr_Occurred()) {
    return nullptr;
  }
  return Element(*array, position);
}

PyObject* ArrayAdd(PyObject* self, PyObject* value) {
  NativeArray* array = Live(self);
  TextArg text;
  if (array == nullptr || !ReadText(value, text)) {
    return nullptr;
  }
  unsigned index = kNoIndex;
  if (array->Add(text.View(), &index) == 0) {
    return RaiseMemory("cannot add the text");
  }
  return PyLong_FromUnsignedLong(index);
}

// (position, text): replaces an element of an unsorted array (the mixin refuses sorted ones).
PyObject* ArraySet(PyObject* self, PyObject* args) {
  Py_ssize_t position = 0;
  PyObject* value = nullptr;
  if (PyArg_ParseTuple(args, "nO:_set", &position, &value) == 0) {
    return nullptr;
  }
  NativeArray* array = Live(self);
  TextArg text;
  if (array == nullptr || !ReadText(value, text)) {
    return nullptr;
  }
  if (position < 0 || static_cast<std::size_t>(position) >= array->GetSize()) {
    return RaiseIndex(position);
  }
  if (array->SetAt(static_cast<unsigned>(position), text.View()) == 0) {
    return RaiseMemory("cannot replace the element");
  }
  Py_RETURN_NONE;
}

// (position, text): inserts into an unsorted array, 0 <= position <= size.
PyObject* ArrayInsert(PyObject* self, PyObject* args) {
  Py_ssize_t position = 0;
  PyObject* value = nullptr;
  if (PyArg_ParseTuple(args, "nO:_insert", &position, &value) == 0) {
    return nullptr;
  }
  NativeArray* array = Live(self);
  TextArg text;
  if (array == nullptr || !ReadText(value, text)) {
    return nullptr;
  }
  if (position < 0 || static_cast<std::size_t>(position) > array->GetSize()) {
    return RaiseIndex(position);
  }
  if (array->Add(text.View(), nullptr) == 0) {
    return RaiseMemory("cannot add the text");
  }
  array->MoveLastTo(static_cast<unsigned>(position));
  Py_RETURN_NONE;
}

PyObject* ArrayReverse(PyObject* self, PyObject* /*unused*/) {
  NativeArray* array = Live(self);
  if (array == nullptr) {
    return nullptr;
  }
  array->Reverse();
  Py_RETURN_NONE;
}

PyObject* ArrayRemoveAt(PyObject* self, PyObject* index) {
  NativeArray* array = Live(self);
  if (array == nullptr) {
    return nullptr;
  }
  const Py_ssize_t position = PyNumber_AsSsize_t(index, PyExc_IndexError);
  if (position == -1 && PyErr_Occurred()) {
    return nullptr;
  }
  if (position < 0 || static_cast<std::size_t>(position) >= array->GetSize() ||
      array->RemoveAt(static_cast<unsigned>(position)) == 0) {
    return RaiseIndex(position);
  }
  Py_RETURN_NONE;
}

PyObject* ArrayClear(PyObject* self, PyObject* /*unused*/) {
  NativeArray* array = Live(self);
  if (array == nullptr) {
    return nullptr;
  }
  array->RemoveAll();
  Py_RETURN_NONE;
}

// A list of str/bytes: every text is read (and checked) first, then all are added at once.  A
// sorted array's texts are ordered in a staging array without the interpreter's lock, then
// merged in.
PyObject* ArrayAddMany(PyObject* self, PyObject* list) {
  NativeArray* array = Live(self);
  if (array == nullptr) {
    return nullptr;
  }
  if (!PyList_Check(list)) {
    PyErr_SetString(PyExc_TypeError, "_add_many takes a list");
    return nullptr;
  }
  const Py_ssize_t count = PyList_Size(list);
  std::u16string joined;
  std::vector<std::size_t> ends;
  try {
    ends.reserve(static_cast<std::size_t>(count));
    joined.reserve(static_cast<std::size_t>(count) * 8);
    for (Py_ssize_t i = 0; i < count; ++i) {
      TextArg text;
      if (!ReadText(PyList_GetItem(list, i), text)) {
        return nullptr;
      }
      joined.append(text.View());
      ends.push_back(joined.size());
    }
  } catch (const std::bad_alloc&) {
    return RaiseMemory("cannot read the texts");
  }
  std::vector<std::u16string_view> views;
  try {
    views.reserve(ends.size());
    std::size_t start = 0;
    for (const std::size_t end : ends) {
      views.emplace_back(joined.data() + start, end - start);
      start = end;
    }
  } catch (const std::bad_alloc&) {
    return RaiseMemory("cannot read the texts");
  }
  int ok = 0;
  if (array->IsSorted() != 0 && views.size() > 1) {
    std::unique_ptr<NativeArray> staged;
    Py_BEGIN_ALLOW_THREADS staged.reset(new (std::nothrow) NativeArray(1));
    ok = staged ? staged->AddRange(views.begin(), views.end()) : 0;
    Py_END_ALLOW_THREADS
        // Another thread may have closed the array meanwhile.
        array = Live(self);
    if (array == nullptr) {
      return nullptr;
    }
    if (ok != 0) {
      ok = array->Append(std::move(*staged));
    }
  } else {
    ok = array->AddRange(views.begin(), views.end());
  }
  if (ok == 0) {
    return RaiseMemory("cannot add the texts");
  }
  Py_RETURN_NONE;
}

PyObject* ArrayAppendArray(PyObject* self, PyObject* other) {
  NativeArray* array = Live(self);
  if (array == nullptr) {
    return nullptr;
  }
  if (!PyObject_TypeCheck(other, g_arrayType)) {
    PyErr_SetString(PyExc_TypeError, "_append_array takes a StringArray");
    return nullptr;
  }
  NativeArray* source = Live(other);
  if (source == nullptr) {
    return nullptr;
  }
  if (array->Append(*source) == 0) {
    return RaiseMemory("cannot append the array");
  }
  Py_RETURN_NONE;
}

PyObject* ArrayDecode(PyObject* /*self*/, PyObject* data) {
  CKQString text;
  if (!FromBytes(data, text)) {
    return nullptr;
  }
  return ToStr(text.View());
}

PyObject* ArrayClose(PyObject* self, PyObject* /*unused*/) {
  auto* object = reinterpret_cast<ArrayObject*>(self);
  delete object->array;
  object->array = nullptr;
  Py_RETURN_NONE;
}

PyObject* ArrayClosed(PyObject* self, PyObject* /*unused*/) {
  return PyBool_FromLong(reinterpret_cast<ArrayObject*>(self)->array == nullptr ? 1 : 0);
}

PyObject* ArrayEnter(PyObject* self, PyObject* /*unused*/) {
  Py_INCREF(self);
  return self;
}

PyObject* ArrayExit(PyObject* self, PyObject* /*args*/) { return ArrayClose(self, nullptr); }

PyObject* ArraySorted(PyObject* self, void* /*closure*/) {
  NativeArray* array = Live(self);
  return array == nullptr ? nullptr : PyBool_FromLong(array->IsSorted() != 0 ? 1 : 0);
}

PyObject* ArrayError(PyObject* self, void* /*closure*/) {
  NativeArray* array = Live(self);
  return array == nullptr ? nullptr : PyLong_FromUnsignedLong(array->GetErrorState().GetError());
}

// --- the iterator -----------------------------------------------------------------------------

void IterDealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  Py_XDECREF(reinterpret_cast<IterObject*>(self)->owner);
  auto release = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  release(self);
  Py_DECREF(type);
}

// Element `next` while `next` is below the array's length at this step: beside a writer each
// step gives a whole element (as iterating a list, one that moved may be skipped or repeated).
PyObject* IterNext(PyObject* self) {
  auto* iter = reinterpret_cast<IterObject*>(self);
  if (iter->owner == nullptr) {
    return nullptr;
  }
  NativeArray* array = Live(iter->owner);
  if (array == nullptr) {
    return nullptr;
  }
  if (static_cast<std::size_t>(iter->next) >= array->Count()) {
    Py_CLEAR(iter->owner);
    return nullptr;
  }
  return ToStr(array->Text(static_cast<unsigned>(iter->next++)).View());
}

PyObject* IterSelf(PyObject* self) {
  Py_INCREF(self);
  return self;
}

PyObject* LibraryVersion(PyObject* /*module*/, PyObject* /*unused*/) {
  return PyUnicode_FromString(kq_version());
}

// NOLINTBEGIN(cppcoreguidelines-avoid-c-arrays,modernize-avoid-c-arrays)
PyMethodDef g_arrayMethods[] = {
    {"index", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(ArrayIndex)),
     METH_FASTCALL | METH_KEYWORDS,
     "index(text, start=0, stop=sys.maxsize, no_case=False): the first position of text "
     "(exactly, or without regard to case) in [start, stop); KQValueError when absent."},
    {"add", ArrayAdd, METH_O,
     "add(text): adds text at its place (sorted) or at the end; returns its index."},
    {"_item", ArrayGet, METH_O, nullptr},
    {"_find", ArrayFind, METH_VARARGS, nullptr},
    {"_set", ArraySet, METH_VARARGS, nullptr},
    {"_insert", ArrayInsert, METH_VARARGS, nullptr},
    {"_reverse", ArrayReverse, METH_NOARGS, nullptr},
    {"_remove_at", ArrayRemoveAt, METH_O, nullptr},
    {"_add_many", ArrayAddMany, METH_O, nullptr},
    {"_append_array", ArrayAppendArray, METH_O, nullptr},
    {"_decode_utf8", ArrayDecode, METH_O, nullptr},
    {"_closed", ArrayClosed, METH_NOARGS, nullptr},
    {"clear", ArrayClear, METH_NOARGS, "clear(): removes every element."},
    {"close", ArrayClose, METH_NOARGS,
     "close(): releases the array now (the object is unusable afterwards)."},
    {"__enter__", ArrayEnter, METH_NOARGS, nullptr},
    {"__exit__", ArrayExit, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr}};

PyGetSetDef g_arrayGetSet[] = {
    {"sorted", ArraySorted, nullptr, "True when the array keeps case-insensitive order.", nullptr},
    {"error", ArrayError, nullptr, "The result code of the last operation that recorded one.",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

PyType_Slot g_arraySlots[] = {
    {Py_tp_doc,
     const_cast<char*>("StringArray(items=(), sorted=False): a KQStringArray string array, a "
                       "mutable sequence of str in arrival order or, when sorted, in "
                       "case-insensitive order.")},
    {Py_tp_new, reinterpret_cast<void*>(ArrayNew)},
    {Py_tp_init, reinterpret_cast<void*>(ArrayInit)},
    {Py_tp_dealloc, reinterpret_cast<void*>(ArrayDealloc)},
    {Py_tp_iter, reinterpret_cast<void*>(ArrayIter)},
    {Py_tp_methods, g_arrayMethods},
    {Py_tp_getset, g_arrayGetSet},
    {Py_sq_length, reinterpret_cast<void*>(ArrayLength)},
    {Py_sq_item, reinterpret_cast<void*>(ArrayItem)},
    {Py_sq_contains, reinterpret_cast<void*>(ArrayContains)},
    {Py_mp_length, reinterpret_cast<void*>(ArrayLength)},
    {Py_mp_subscript, reinterpret_cast<void*>(ArraySubscript)},
    {0, nullptr}};

PyType_Spec g_arraySpec = {"kqstringarray._native.StringArray", sizeof(ArrayObject), 0,
                           Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE, g_arraySlots};

PyType_Slot g_iterSlots[] = {{Py_tp_dealloc, reinterpret_cast<void*>(IterDealloc)},
                             {Py_tp_iter, reinterpret_cast<void*>(IterSelf)},
                             {Py_tp_iternext, reinterpret_cast<void*>(IterNext)},
                             {0, nullptr}};

PyType_Spec g_iterSpec = {"kqstringarray._native.StringArrayIterator", sizeof(IterObject), 0,
                          Py_TPFLAGS_DEFAULT, g_iterSlots};

PyMethodDef g_moduleMethods[] = {{"library_version", LibraryVersion, METH_NOARGS,
                                  "The version of the library, as its kq_version() gives it."},
                                 {nullptr, nullptr, 0, nullptr}};

PyModuleDef g_module = {PyModuleDef_HEAD_INIT,
                        "_native",
                        "The StringArray type over the C++ library.",
                        -1,
                        g_moduleMethods,
                        nullptr,
                        nullptr,
                        nullptr,
                        nullptr};
// NOLINTEND(cppcoreguidelines-avoid-c-arrays,modernize-avoid-c-arrays)

} // namespace

PyMODINIT_FUNC PyInit__native() {
  PyObject* common = PyImport_ImportModule("kqstringarray._common");
  if (common == nullptr) {
    return nullptr;
  }
  PyObject* mixin = PyObject_GetAttrString(common, "SequenceMixin");
  PyObject* registerFunction = PyObject_GetAttrString(common, "register");
  g_indexError = PyObject_GetAttrString(common, "KQIndexError");
  g_valueError = PyObject_GetAttrString(common, "KQValueError");
  g_memoryError = PyObject_GetAttrString(common, "KQMemoryError");
  Py_DECREF(common);
  if (mixin == nullptr || registerFunction == nullptr || g_indexError == nullptr ||
      g_valueError == nullptr || g_memoryError == nullptr) {
    Py_XDECREF(mixin);
    Py_XDECREF(registerFunction);
    return nullptr;
  }
  g_mixinIndex = PyObject_GetAttrString(mixin, "index");
  PyObject* bases = PyTuple_Pack(1, mixin);
  Py_DECREF(mixin);
  if (g_mixinIndex == nullptr || bases == nullptr) {
    Py_XDECREF(bases);
    Py_DECREF(registerFunction);
    return nullptr;
  }
  g_arrayType = reinterpret_cast<PyTypeObject*>(PyType_FromSpecWithBases(&g_arraySpec, bases));
  Py_DECREF(bases);
  g_iterType = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&g_iterSpec));
  if (g_arrayType == nullptr || g_iterType == nullptr) {
    Py_DECREF(registerFunction);
    return nullptr;
  }
  // The type shows as StringArray, in the module its pickles name.
  PyObject* registered = PyObject_CallFunctionObjArgs(
      registerFunction, reinterpret_cast<PyObject*>(g_arrayType), nullptr);
  Py_DECREF(registerFunction);
  if (registered == nullptr) {
    return nullptr;
  }
  Py_DECREF(registered);
  PyObject* module = PyModule_Create(&g_module);
  if (module == nullptr) {
    return nullptr;
  }
  Py_INCREF(g_arrayType);
  if (PyModule_AddObject(module, "StringArray", reinterpret_cast<PyObject*>(g_arrayType)) < 0) {
    Py_DECREF(g_arrayType);
    Py_DECREF(module);
    return nullptr;
  }
  return module;
}
