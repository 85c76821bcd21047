/* The C interface from C: every function of KQStringArrayC.h, compiled as C11.  Prints each
   failed check and exits non-zero when any failed. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "KQStringArrayC.h"

/* Failed checks across every test; main's exit status reads it, and tests compare it before and
   after a case to name the case that failed. */
static int g_failures = 0;

/* Records a failure and carries on, so one run reports every failing check with its source
   position instead of stopping at the first. */
static void Check(int ok, const char* what, const char* file, int line) {
  if (!ok) {
    fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    ++g_failures;
  }
}
/* The condition is stringized for the message, and any nonzero value becomes 1 before Check sees
   it. */
#define CHECK(condition) Check((condition) != 0, #condition, __FILE__, __LINE__)

/* Up to 15 units of an ASCII text, zero-terminated. */
typedef struct {
  /* Sixteen units leave room for at most 15 text units and the zero terminator. */
  uint16_t units[16];
} Wide;

/* Each byte is zero-extended through unsigned char, so only ASCII keeps its value; copying stops
   after 15 characters and the memset leaves every later unit zero, so the result is always
   terminated, e.g. W("pear") is 'p','e','a','r',0. */
static Wide W(const char* ascii) {
  Wide wide;
  size_t i = 0;
  memset(&wide, 0, sizeof wide);
  for (; ascii[i] != '\0' && i + 1 < sizeof wide.units / sizeof wide.units[0]; ++i) {
    wide.units[i] = (uint16_t)(unsigned char)ascii[i];
  }
  return wide;
}

/* Whether element `index` reads back as exactly `expected` (`length` bytes) in UTF-8. */
static int ElementIs(kq_string_array* array, uint32_t index, const char* expected, size_t length) {
  char buffer[64];
  const size_t got = kq_string_array_get_utf8(array, index, buffer, sizeof buffer);
  /* The returned length, the bytes and a terminator right after them must all match, so a longer
     element or a missing terminator fails; memcmp also compares zero bytes inside the text, as in
     "a\0b". */
  return got == length && memcmp(buffer, expected, length) == 0 && buffer[length] == '\0';
}

/* Pins the exact values of the C header's constants, so that any change to a value C callers
   compile in fails here. */
static void TestConstants(void) {
  CHECK(KQ_C_NO_INDEX == 0xFFFFFFFFu);
  CHECK(KQ_C_ZERO_TERMINATED == SIZE_MAX);
  CHECK(KQ_C_ERROR_SUCCESS == 0 && KQ_C_ERROR_OUTOFMEMORY == 14);
  CHECK(KQ_C_ERROR_INVALID_PARAMETER == 87 && KQ_C_ERROR_NOT_FOUND == 1168);
  CHECK(KQ_C_ERROR_INVALID_INDEX == 1413 && KQ_C_ERROR_INVALID_STATE == 5023);
}

/* The library's own version and the headers' agree, and the string spells the three numbers. */
static void TestVersion(void) {
  char numbers[32];
  const char* running = kq_version();
  /* Builds "major.minor.patch" from the header's three numeric macros, to compare with the
     header's string. */
  snprintf(numbers, sizeof numbers, "%d.%d.%d", KQSTRINGARRAY_VERSION_MAJOR,
           KQSTRINGARRAY_VERSION_MINOR, KQSTRINGARRAY_VERSION_PATCH);
  CHECK(strcmp(numbers, KQSTRINGARRAY_VERSION_STRING) == 0);
  CHECK(running != NULL && strcmp(running, KQSTRINGARRAY_VERSION_STRING) == 0);
  /* Compares addresses, not contents: every call must return the same string. */
  CHECK(kq_version() == running); /* one static string */
  /* The NULL guard keeps printf from receiving a null pointer for %s. */
  printf("KQStringArray %s\n", running != NULL ? running : "(null)");
}

static void TestNewAndFree(void) {
  /* A zero flag makes a plain array, a nonzero one a sorted array. */
  kq_string_array* plain = kq_string_array_new(0);
  kq_string_array* sorted = kq_string_array_new(5);
  CHECK(plain != NULL && sorted != NULL);
  CHECK(kq_string_array_size(plain) == 0 && kq_string_array_error(plain) == KQ_C_ERROR_SUCCESS);
  CHECK(kq_string_array_is_sorted(plain) == 0);
  /* The flag reads back as passed, 5, not reduced to 1. */
  CHECK(kq_string_array_is_sorted(sorted) == 5); /* the flag as given */
  kq_string_array_free(plain);
  kq_string_array_free(sorted);
  /* Freeing NULL must be accepted; this call only has to return. */
  kq_string_array_free(NULL);
}

/* UTF-8 in, UTF-16 and UTF-8 out: explicit and zero-terminated lengths, zero bytes inside a
   counted text, and ill-formed input, which becomes U+FFFD as CKQString::FromUtf8 makes it. */
static void TestUtf8RoundTrip(void) {
  /* Each case is the input with its length, the expected UTF-16 units and their count, and the
     expected UTF-8 read-back; a counted length of 2 keeps "pe", a counted "a\0b" keeps its inner
     zero, NULL with length 0 is the empty text, and a lone or truncated ill-formed sequence
     becomes one U+FFFD unit, which reads back as three UTF-8 bytes. */
  static const struct {
    const char* text;
    size_t length;
    uint16_t units[4];
    size_t unitCount;
    const char* back; /* the element read out as UTF-8 */
    size_t backLength;
  } kCases[] = {
      {"pear", KQ_C_ZERO_TERMINATED, {'p', 'e', 'a', 'r'}, 4, "pear", 4},
      {"pear", 2, {'p', 'e'}, 2, "pe", 2},
      {"a\0b", 3, {'a', 0, 'b'}, 3, "a\0b", 3},
      {"\xC3\xA9t\xC3\xA9", KQ_C_ZERO_TERMINATED, {0xE9, 't', 0xE9}, 3, "\xC3\xA9t\xC3\xA9", 5},
      {"\xF0\x9F\x98\x80", 4, {0xD83D, 0xDE00}, 2, "\xF0\x9F\x98\x80", 4},
      {"\xFF", 1, {0xFFFD}, 1, "\xEF\xBF\xBD", 3},
      {"ab\xC3", KQ_C_ZERO_TERMINATED, {'a', 'b', 0xFFFD}, 3, "ab\xEF\xBF\xBD", 5},
      {NULL, 0, {0}, 0, "", 0},
      {"", KQ_C_ZERO_TERMINATED, {0}, 0, "", 0},
  };
  size_t i = 0;
  for (; i < sizeof kCases / sizeof kCases[0]; ++i) {
    kq_string_array* array = kq_string_array_new(0);
    /* 77 is a sentinel: index == 0 afterwards shows the add wrote the position. */
    uint32_t index = 77;
    uint16_t units[8];
    /* Failure count before the case, so failures can be tagged with the case number. */
    const int before = g_failures;
    CHECK(kq_string_array_add_utf8(array, kCases[i].text, kCases[i].length, &index) == 1);
    CHECK(index == 0 && kq_string_array_error(array) == KQ_C_ERROR_SUCCESS);
    /* The capacity of 8 exceeds every expected count, so the return is the element's whole unit
       count. */
    CHECK(kq_string_array_get_utf16(array, 0, units, 8) == kCases[i].unitCount);
    CHECK(memcmp(units, kCases[i].units, kCases[i].unitCount * sizeof(uint16_t)) == 0);
    CHECK(ElementIs(array, 0, kCases[i].back, kCases[i].backLength));
    if (g_failures != before) {
      fprintf(stderr, "  in UTF-8 case %u\n", (unsigned)i);
    }
    kq_string_array_free(array);
  }
}

/* UTF-16 in: units are kept exactly, an unpaired surrogate too (read out as U+FFFD in UTF-8). */
static void TestUtf16(void) {
  /* An unpaired high surrogate, then the terminator that KQ_C_ZERO_TERMINATED stops at. */
  static const uint16_t kLone[] = {'x', 0xD800, 0};
  static const uint16_t kWithZero[] = {'a', 0, 'b'};
  kq_string_array* array = kq_string_array_new(0);
  uint16_t units[8];
  uint32_t index = 0;
  CHECK(kq_string_array_add_utf16(array, kLone, KQ_C_ZERO_TERMINATED, &index) == 1 && index == 0);
  CHECK(kq_string_array_add_utf16(array, kWithZero, 3, &index) == 1 && index == 1);
  /* A NULL text with length 0 is accepted as empty, and the index pointer may be NULL. */
  CHECK(kq_string_array_add_utf16(array, NULL, 0, NULL) == 1);
  CHECK(kq_string_array_size(array) == 3);
  /* Two units come back with a terminator written after them, and the surrogate is kept as given. */
  CHECK(kq_string_array_get_utf16(array, 0, units, 8) == 2 && units[1] == 0xD800 && units[2] == 0);
  CHECK(ElementIs(array, 0, "x\xEF\xBF\xBD", 4));
  /* The counted length kept the inner zero: 6 bytes are the 3 units. */
  CHECK(kq_string_array_get_utf16(array, 1, units, 8) == 3 && memcmp(units, kWithZero, 6) == 0);
  /* An empty element returns 0 and still writes the terminator. */
  CHECK(kq_string_array_get_utf16(array, 2, units, 8) == 0 && units[0] == 0);
  kq_string_array_free(array);
}

/* A sorted array keeps case-insensitive order, the texts equal without regard to case with the
   one added last first, and reports each insertion's position. */
static void TestSortedOrder(void) {
  /* The expected position of each add: banana goes to 0, Apple sorts before it to 0, cherry
     follows both at 2, and apple, equal to Apple without case, goes before it at 0, giving the
     order in kOrder. */
  static const struct {
    const char* text;
    uint32_t index;
  } kAdds[] = {{"banana", 0}, {"Apple", 0}, {"cherry", 2}, {"apple", 0}};
  static const char* const kOrder[] = {"apple", "Apple", "banana", "cherry"};
  kq_string_array* array = kq_string_array_new(1);
  size_t i = 0;
  for (; i < sizeof kAdds / sizeof kAdds[0]; ++i) {
    /* 99 is a sentinel, so each check shows the position was written. */
    uint32_t index = 99;
    CHECK(kq_string_array_add_utf8(array, kAdds[i].text, KQ_C_ZERO_TERMINATED, &index) == 1);
    CHECK(index == kAdds[i].index);
  }
  for (i = 0; i < 4; ++i) {
    CHECK(ElementIs(array, (uint32_t)i, kOrder[i], strlen(kOrder[i])));
  }
  kq_string_array_free(array);
}

/* Exact and case-insensitive search in both encodings; a search that finds nothing records
   nothing (the const search). */
static void TestFind(void) {
  kq_string_array* array = kq_string_array_new(0);
  const Wide pear = W("pear");
  const Wide upper = W("PEAR");
  /* Return values are ignored for setup; a NULL index pointer is allowed. */
  kq_string_array_add_utf8(array, "Pear", KQ_C_ZERO_TERMINATED, NULL);
  kq_string_array_add_utf8(array, "pear", KQ_C_ZERO_TERMINATED, NULL);
  kq_string_array_add_utf8(array, "\xFF", 1, NULL);
  /* The last argument chooses the comparison: with 0 only the exact "pear" at 1 matches, with 1
     the first element equal without case, "Pear" at 0, is found. */
  CHECK(kq_string_array_find_utf8(array, "pear", KQ_C_ZERO_TERMINATED, 0) == 1);
  CHECK(kq_string_array_find_utf8(array, "PEAR", 4, 1) == 0);
  /* Only the first 4 bytes of "pearl" are searched for, so it finds "pear". */
  CHECK(kq_string_array_find_utf8(array, "pearl", 4, 0) == 1); /* the length counts */
  CHECK(kq_string_array_find_utf8(array, "\xEF\xBF\xBD", 3, 0) == 2);
  /* A different ill-formed byte also becomes U+FFFD and so matches the element added from "\xFF". */
  CHECK(kq_string_array_find_utf8(array, "\xC0", 1, 0) == 2); /* ill-formed: U+FFFD */
  CHECK(kq_string_array_find_utf16(array, pear.units, KQ_C_ZERO_TERMINATED, 0) == 1);
  CHECK(kq_string_array_find_utf16(array, upper.units, 4, 1) == 0);
  CHECK(kq_string_array_find_utf16(array, upper.units, 4, 0) == KQ_C_NO_INDEX);
  CHECK(kq_string_array_find_utf8(array, "plum", KQ_C_ZERO_TERMINATED, 1) == KQ_C_NO_INDEX);
  /* NULL with length 0 searches for the empty text, and no element is empty. */
  CHECK(kq_string_array_find_utf8(array, NULL, 0, 0) == KQ_C_NO_INDEX); /* no empty element */
  /* The misses above recorded nothing: the code is still the adds' success. */
  CHECK(kq_string_array_error(array) == KQ_C_ERROR_SUCCESS);
  kq_string_array_free(array);
}

/* Replacing elements: unsorted arrays only, valid indices only. */
static void TestSet(void) {
  kq_string_array* plain = kq_string_array_new(0);
  kq_string_array* sorted = kq_string_array_new(1);
  const Wide plum = W("plum");
  kq_string_array_add_utf8(plain, "pear", KQ_C_ZERO_TERMINATED, NULL);
  kq_string_array_add_utf8(sorted, "pear", KQ_C_ZERO_TERMINATED, NULL);
  /* The trailing bad byte becomes U+FFFD, so the 4 input bytes read back as 6. */
  CHECK(kq_string_array_set_utf8(plain, 0, "fig\xFF", 4) == 1 &&
        ElementIs(plain, 0, "fig\xEF\xBF\xBD", 6));
  CHECK(kq_string_array_set_utf16(plain, 0, plum.units, KQ_C_ZERO_TERMINATED) == 1);
  CHECK(ElementIs(plain, 0, "plum", 4));
  /* Index 1 equals the size, so it is out of range. */
  CHECK(kq_string_array_set_utf8(plain, 1, "x", 1) == 0);
  CHECK(kq_string_array_error(plain) == KQ_C_ERROR_INVALID_INDEX);
  /* KQ_C_NO_INDEX passed as an index is refused as out of range too. */
  CHECK(kq_string_array_set_utf16(plain, KQ_C_NO_INDEX, plum.units, 4) == 0);
  CHECK(kq_string_array_error(plain) == KQ_C_ERROR_INVALID_INDEX);
  /* A sorted array refuses replacement even at a valid index, with INVALID_STATE rather than
     INVALID_INDEX. */
  CHECK(kq_string_array_set_utf8(sorted, 0, "x", 1) == 0);
  CHECK(kq_string_array_error(sorted) == KQ_C_ERROR_INVALID_STATE);
  CHECK(kq_string_array_set_utf16(sorted, 0, plum.units, 4) == 0);
  CHECK(kq_string_array_error(sorted) == KQ_C_ERROR_INVALID_STATE &&
        ElementIs(sorted, 0, "pear", 4));
  kq_string_array_free(plain);
  kq_string_array_free(sorted);
}

/* Reading into short buffers: always terminated, never a split character, the whole length
   returned, nothing written past `capacity`; the length alone for a NULL buffer. */
static void TestGetBuffers(void) {
  /* "a", U+00E9 (2 bytes, 1 unit), U+1F600 (4 bytes, 2 units) */
  static const char kText[] = "a\xC3\xA9\xF0\x9F\x98\x80";
  /* For each capacity, what fits before the terminator: at capacity 3, "a" and é need 3 bytes plus
     the terminator, so UTF-8 keeps only "a", while UTF-16 keeps 'a' and é in 2 units; the
     surrogate pair needs both units plus the terminator, so UTF-16 keeps all 4 units only from
     capacity 5, and UTF-8 keeps all 7 bytes only from capacity 8. */
  static const struct {
    size_t capacity;
    size_t bytesKept; /* UTF-8 bytes copied before the terminator */
    size_t unitsKept; /* UTF-16 units copied before the terminator */
  } kCases[] = {{1, 0, 0}, {2, 1, 1}, {3, 1, 2}, {4, 3, 2}, {5, 3, 4},
                {6, 3, 4}, {7, 3, 4}, {8, 7, 4}, {9, 7, 4}};
  static const uint16_t kUnits[] = {'a', 0xE9, 0xD83D, 0xDE00};
  kq_string_array* array = kq_string_array_new(0);
  size_t i = 0;
  kq_string_array_add_utf8(array, kText, KQ_C_ZERO_TERMINATED, NULL);
  /* A NULL buffer with capacity 0 returns the whole length, 7 bytes or 4 units, and writes
     nothing. */
  CHECK(kq_string_array_get_utf8(array, 0, NULL, 0) == 7);
  CHECK(kq_string_array_get_utf16(array, 0, NULL, 0) == 4);
  for (; i < sizeof kCases / sizeof kCases[0]; ++i) {
    const size_t capacity = kCases[i].capacity;
    const size_t kept = kCases[i].unitsKept;
    const int before = g_failures;
    char bytes[12];
    uint16_t units[12];
    /* Marker fill, so any write past the capacity, or a missing terminator, shows. */
    memset(bytes, '#', sizeof bytes);
    memset(units, 0x23, sizeof units);
    CHECK(kq_string_array_get_utf8(array, 0, bytes, capacity) == 7);
    CHECK(memcmp(bytes, kText, kCases[i].bytesKept) == 0 && bytes[kCases[i].bytesKept] == '\0');
    /* The guard skips the check if the capacity reaches the buffer's end; with capacities up to 9
       in 12 bytes it always runs. */
    CHECK(capacity >= sizeof bytes || bytes[capacity] == '#');
    CHECK(kq_string_array_get_utf16(array, 0, units, capacity) == 4);
    CHECK(memcmp(units, kUnits, kept * sizeof(uint16_t)) == 0 && units[kept] == 0);
    /* 0x2323 is the 0x23 byte fill read as one unit; it must survive just past the capacity. */
    CHECK(units[capacity] == 0x2323);
    if (g_failures != before) {
      fprintf(stderr, "  at capacity %u\n", (unsigned)capacity);
      /* Stops at the first failing capacity, keeping the output short. */
      break;
    }
  }
  {
    char untouched = '#';
    /* With capacity 0 not even a terminator is written, yet the length still comes back. */
    CHECK(kq_string_array_get_utf8(array, 0, &untouched, 0) == 7 && untouched == '#');
    /* An out-of-range index returns (size_t)-1, writes nothing and records INVALID_INDEX. */
    CHECK(kq_string_array_get_utf8(array, 1, &untouched, 1) == (size_t)-1 && untouched == '#');
    CHECK(kq_string_array_error(array) == KQ_C_ERROR_INVALID_INDEX);
  }
  kq_string_array_free(array);
}

static void TestRemove(void) {
  kq_string_array* array = kq_string_array_new(0);
  kq_string_array_add_utf8(array, "one", KQ_C_ZERO_TERMINATED, NULL);
  kq_string_array_add_utf8(array, "two", KQ_C_ZERO_TERMINATED, NULL);
  kq_string_array_add_utf8(array, "three", KQ_C_ZERO_TERMINATED, NULL);
  /* Index 3 equals the size and is refused. */
  CHECK(kq_string_array_remove_at(array, 3) == 0);
  CHECK(kq_string_array_error(array) == KQ_C_ERROR_INVALID_INDEX);
  CHECK(kq_string_array_remove_at(array, 1) == 1);
  /* A successful remove resets the recorded code to success. */
  CHECK(kq_string_array_error(array) == KQ_C_ERROR_SUCCESS);
  /* Removing index 1 shifts "three" down to index 1. */
  CHECK(kq_string_array_size(array) == 2 && ElementIs(array, 1, "three", 5));
  CHECK(kq_string_array_remove_all(array) == 1 && kq_string_array_size(array) == 0);
  /* An emptied array still takes new elements. */
  CHECK(kq_string_array_add_utf8(array, "again", 5, NULL) == 1 && kq_string_array_size(array) == 1);
  kq_string_array_free(array);
}

/* Appending keeps the target's order rule; an array appended to itself doubles once. */
static void TestAppend(void) {
  kq_string_array* plain = kq_string_array_new(0);
  kq_string_array* sorted = kq_string_array_new(1);
  kq_string_array_add_utf8(plain, "b", 1, NULL);
  kq_string_array_add_utf8(plain, "A", 1, NULL);
  kq_string_array_add_utf8(sorted, "c", 1, NULL);
  /* Appending into a sorted array inserts each source element by case-insensitive order: "A", "b",
     "c". */
  CHECK(kq_string_array_append(sorted, plain) == 1);
  CHECK(kq_string_array_size(sorted) == 3 && ElementIs(sorted, 0, "A", 1));
  CHECK(ElementIs(sorted, 1, "b", 1) && ElementIs(sorted, 2, "c", 1));
  /* Appending an array to itself copies its two original elements once, giving b, A, b, A. */
  CHECK(kq_string_array_append(plain, plain) == 1 && kq_string_array_size(plain) == 4);
  CHECK(ElementIs(plain, 2, "b", 1) && ElementIs(plain, 3, "A", 1));
  /* A NULL source is refused with INVALID_PARAMETER and leaves the size at 4. */
  CHECK(kq_string_array_append(plain, NULL) == 0);
  CHECK(kq_string_array_error(plain) == KQ_C_ERROR_INVALID_PARAMETER);
  CHECK(kq_string_array_size(plain) == 4);
  kq_string_array_free(plain);
  kq_string_array_free(sorted);
}

/* Many texts in one call: back to back with their lengths, in either encoding; a sorted array
   orders them as one add after another would (the later of two equal-without-case texts
   first). */
static void TestAddMany(void) {
  /* The texts sit back to back with no separators; the lengths slice them into pear, Apple, apple
     and fig. */
  static const char kNarrow[] = "pearAppleapplefig";
  static const size_t kNarrowLengths[] = {4, 5, 5, 3};
  /* Lengths 1, 2, 0 and 2 give "z", "a\0", "" and "bY": the zero unit inside the second text is
     kept because the lengths, not terminators, delimit the texts. */
  static const uint16_t kWide[] = {'z', 'a', 0, 'b', 'Y'};
  static const size_t kWideLengths[] = {1, 2, 0, 2};
  /* KQ_C_ZERO_TERMINATED is not accepted as a length in a list. */
  static const size_t kBadLengths[] = {1, KQ_C_ZERO_TERMINATED};
  kq_string_array* sorted = kq_string_array_new(1);
  kq_string_array* plain = kq_string_array_new(0);
  CHECK(kq_string_array_add_many_utf8(sorted, kNarrow, kNarrowLengths, 4) == 1);
  CHECK(kq_string_array_error(sorted) == KQ_C_ERROR_SUCCESS);
  /* As in one add after another, apple, added after Apple, goes before it. */
  CHECK(kq_string_array_size(sorted) == 4 && ElementIs(sorted, 0, "apple", 5));
  CHECK(ElementIs(sorted, 1, "Apple", 5) && ElementIs(sorted, 2, "fig", 3));
  CHECK(ElementIs(sorted, 3, "pear", 4));
  CHECK(kq_string_array_add_many_utf16(plain, kWide, kWideLengths, 4) == 1);
  CHECK(kq_string_array_size(plain) == 4 && ElementIs(plain, 0, "z", 1));
  CHECK(ElementIs(plain, 1, "a\0", 2) && ElementIs(plain, 2, "", 0));
  CHECK(ElementIs(plain, 3, "bY", 2));
  /* Nothing to add; refused arguments add nothing. */
  CHECK(kq_string_array_add_many_utf16(plain, NULL, NULL, 0) == 1);
  /* A NULL length list with a nonzero count is refused. */
  CHECK(kq_string_array_add_many_utf8(plain, kNarrow, NULL, 2) == 0);
  CHECK(kq_string_array_error(plain) == KQ_C_ERROR_INVALID_PARAMETER);
  /* The list is refused as a whole: even the good first length adds nothing, as the size check
     shows. */
  CHECK(kq_string_array_add_many_utf8(plain, kNarrow, kBadLengths, 2) == 0);
  CHECK(kq_string_array_add_many_utf16(plain, NULL, kWideLengths, 2) == 0);
  CHECK(kq_string_array_error(plain) == KQ_C_ERROR_INVALID_PARAMETER);
  CHECK(kq_string_array_size(plain) == 4);
  /* A NULL array returns 0. */
  CHECK(kq_string_array_add_many_utf8(NULL, kNarrow, kNarrowLengths, 4) == 0);
  kq_string_array_free(sorted);
  kq_string_array_free(plain);
}

/* Lengths that are no length, alone or beside good ones: KQ_C_ZERO_TERMINATED (on a 32-bit
   target that is 0xFFFFFFFF, a value a length of 32 bits can take) and, where size_t is wider,
   more than 0xFFFFFFFF units.  Each call of either encoding refuses the whole list with
   KQ_C_ERROR_INVALID_PARAMETER, reads no text and adds nothing. */
static void TestAddManyRefusedLengths(void) {
  /* Only two units of text: a refused call must fail before reading any of it. */
  static const char kNarrow[] = "ab";
  static const uint16_t kWide[] = {'a', 'b'};
  static const struct {
    size_t lengths[2];
    size_t count;
  } kCases[] = {
    {{KQ_C_ZERO_TERMINATED, 0}, 1},
    {{0, KQ_C_ZERO_TERMINATED}, 2},
    {{1, KQ_C_ZERO_TERMINATED}, 2},
    {{KQ_C_ZERO_TERMINATED, 1}, 2},
#if SIZE_MAX > 0xFFFFFFFFu
    {{(size_t)0xFFFFFFFFu + 1u, 0}, 1},
    {{1, (size_t)0xFFFFFFFFu + 1u}, 2},
#endif
  };
  size_t i = 0;
  for (; i < sizeof kCases / sizeof kCases[0]; ++i) {
    const int failuresBefore = g_failures;
    /* Fresh arrays for each case, each holding "fig", so the size checks show the refused calls
       added nothing to either kind of array. */
    kq_string_array* sorted = kq_string_array_new(1);
    kq_string_array* plain = kq_string_array_new(0);
    kq_string_array_add_utf8(sorted, "fig", 3, NULL);
    kq_string_array_add_utf8(plain, "fig", 3, NULL);
    /* Each encoding and each kind of array is tried on the same lengths, and each call must fail
       with INVALID_PARAMETER recorded. */
    CHECK(kq_string_array_add_many_utf16(plain, kWide, kCases[i].lengths, kCases[i].count) == 0);
    CHECK(kq_string_array_error(plain) == KQ_C_ERROR_INVALID_PARAMETER);
    CHECK(kq_string_array_add_many_utf16(sorted, kWide, kCases[i].lengths, kCases[i].count) == 0);
    CHECK(kq_string_array_error(sorted) == KQ_C_ERROR_INVALID_PARAMETER);
    CHECK(kq_string_array_add_many_utf8(plain, kNarrow, kCases[i].lengths, kCases[i].count) == 0);
    CHECK(kq_string_array_error(plain) == KQ_C_ERROR_INVALID_PARAMETER);
    CHECK(kq_string_array_add_many_utf8(sorted, kNarrow, kCases[i].lengths, kCases[i].count) == 0);
    CHECK(kq_string_array_error(sorted) == KQ_C_ERROR_INVALID_PARAMETER);
    CHECK(kq_string_array_size(plain) == 1 && ElementIs(plain, 0, "fig", 3));
    CHECK(kq_string_array_size(sorted) == 1 && ElementIs(sorted, 0, "fig", 3));
    if (g_failures != failuresBefore) {
      fprintf(stderr, "  (bad-length case %u)\n", (unsigned)i);
    }
    kq_string_array_free(sorted);
    kq_string_array_free(plain);
  }
}

/* The flat array: terminated, independent of the array, released through any array. */
static void TestMemoryArray(void) {
  kq_string_array* array = kq_string_array_new(0);
  kq_string_array* other = kq_string_array_new(0);
  const uint16_t** flat = NULL;
  const Wide one = W("one");
  const Wide three = W("three");
  uint32_t count = 0;
  kq_string_array_add_utf8(array, "one", KQ_C_ZERO_TERMINATED, NULL);
  /* Empty text through a non-NULL pointer with length 0. */
  kq_string_array_add_utf8(array, "", 0, NULL);
  kq_string_array_add_utf8(array, "three", KQ_C_ZERO_TERMINATED, NULL);
  /* Returns a new array of pointers to zero-terminated UTF-16 copies, one per element, and the
     count. */
  CHECK(kq_string_array_create_memory_array(array, &flat, &count) == 1);
  CHECK(count == 3 && flat != NULL);
  if (flat != NULL) {
    /* Clearing the array before reading the copies shows they do not depend on it. */
    kq_string_array_remove_all(array); /* the copies are the caller's */
    /* Four units compare "one" together with its terminator. */
    CHECK(memcmp(flat[0], one.units, 4 * sizeof(uint16_t)) == 0);
    CHECK(flat[1][0] == 0);
    CHECK(memcmp(flat[2], three.units, 6 * sizeof(uint16_t)) == 0);
    /* The entry after the last copy is NULL. */
    CHECK(flat[3] == NULL);
  }
  /* A different array can release the flat array, and the caller's pointer is set to NULL. */
  CHECK(kq_string_array_free_memory_array(other, &flat) == 1 && flat == NULL);
  /* A second release now sees NULL and is refused, with INVALID_PARAMETER recorded in that array. */
  CHECK(kq_string_array_free_memory_array(other, &flat) == 0);
  CHECK(kq_string_array_error(other) == KQ_C_ERROR_INVALID_PARAMETER);
  /* The count pointer may be NULL. */
  CHECK(kq_string_array_create_memory_array(array, &flat, NULL) == 1 && flat != NULL);
  /* An empty array still gets a flat array holding only the NULL terminator. */
  CHECK(flat != NULL && flat[0] == NULL); /* empty now */
  CHECK(kq_string_array_free_memory_array(array, &flat) == 1 && flat == NULL);
  /* A NULL destination for the flat array is refused. */
  CHECK(kq_string_array_create_memory_array(array, NULL, &count) == 0);
  CHECK(kq_string_array_error(array) == KQ_C_ERROR_INVALID_PARAMETER);
  CHECK(kq_string_array_free_memory_array(array, NULL) == 0);
  kq_string_array_free(array);
  kq_string_array_free(other);
}

/* Bad arguments are refused with KQ_C_ERROR_INVALID_PARAMETER and change nothing. */
static void TestBadArguments(void) {
  kq_string_array* array = kq_string_array_new(0);
  /* 7 is a sentinel: refused adds must leave it untouched. */
  uint32_t index = 7;
  kq_string_array_add_utf8(array, "kept", 4, NULL);
  /* A NULL text with a nonzero length is refused, unlike NULL with length 0, which is the empty
     text. */
  CHECK(kq_string_array_add_utf8(array, NULL, 3, &index) == 0 && index == 7);
  CHECK(kq_string_array_error(array) == KQ_C_ERROR_INVALID_PARAMETER);
  kq_string_array_add_utf8(array, "x", 1, NULL);
  /* A valid add and remove record success, so the next check sees a fresh refusal. */
  kq_string_array_remove_at(array, 1); /* records success */
  /* NULL with KQ_C_ZERO_TERMINATED is refused as well. */
  CHECK(kq_string_array_add_utf16(array, NULL, KQ_C_ZERO_TERMINATED, &index) == 0 && index == 7);
  CHECK(kq_string_array_error(array) == KQ_C_ERROR_INVALID_PARAMETER);
  CHECK(kq_string_array_set_utf8(array, 0, NULL, 1) == 0 && ElementIs(array, 0, "kept", 4));
  CHECK(kq_string_array_set_utf16(array, 0, NULL, 2) == 0 && ElementIs(array, 0, "kept", 4));
  CHECK(kq_string_array_find_utf8(array, NULL, 2, 0) == KQ_C_NO_INDEX);
  /* Records INVALID_INDEX, so the next check shows that a find with a NULL text records
     INVALID_PARAMETER, even though a search that merely misses records nothing. */
  kq_string_array_remove_at(array, 9);
  CHECK(kq_string_array_find_utf16(array, NULL, KQ_C_ZERO_TERMINATED, 0) == KQ_C_NO_INDEX);
  CHECK(kq_string_array_error(array) == KQ_C_ERROR_INVALID_PARAMETER);
  /* A NULL buffer with a nonzero capacity is refused with (size_t)-1. */
  CHECK(kq_string_array_get_utf8(array, 0, NULL, 5) == (size_t)-1);
  CHECK(kq_string_array_get_utf16(array, 0, NULL, 1) == (size_t)-1);
  CHECK(kq_string_array_error(array) == KQ_C_ERROR_INVALID_PARAMETER);
  /* None of the refused calls changed the array. */
  CHECK(kq_string_array_size(array) == 1);
  kq_string_array_free(array);
}

/* A NULL array: nothing to record, each function returns its documented failure value. */
static void TestNullArray(void) {
  const uint16_t unit = 'x';
  const uint16_t** flat = NULL;
  kq_string_array* some = kq_string_array_new(0);
  uint32_t index = 5;
  char byte = '#';
  uint16_t wide = 0x2323;
  CHECK(kq_string_array_is_sorted(NULL) == 0 && kq_string_array_size(NULL) == 0);
  /* With no array to hold a code, the error read itself reports INVALID_PARAMETER. */
  CHECK(kq_string_array_error(NULL) == KQ_C_ERROR_INVALID_PARAMETER);
  CHECK(kq_string_array_add_utf8(NULL, "x", 1, &index) == 0 && index == 5);
  CHECK(kq_string_array_add_utf16(NULL, &unit, 1, &index) == 0 && index == 5);
  CHECK(kq_string_array_set_utf8(NULL, 0, "x", 1) == 0);
  CHECK(kq_string_array_set_utf16(NULL, 0, &unit, 1) == 0);
  CHECK(kq_string_array_find_utf8(NULL, "x", 1, 0) == KQ_C_NO_INDEX);
  CHECK(kq_string_array_find_utf16(NULL, &unit, 1, 1) == KQ_C_NO_INDEX);
  CHECK(kq_string_array_get_utf8(NULL, 0, &byte, 1) == (size_t)-1 && byte == '#');
  CHECK(kq_string_array_get_utf16(NULL, 0, &wide, 1) == (size_t)-1 && wide == 0x2323);
  CHECK(kq_string_array_remove_at(NULL, 0) == 0 && kq_string_array_remove_all(NULL) == 0);
  /* Appending into NULL leaves the source untouched. */
  CHECK(kq_string_array_append(NULL, some) == 0 && kq_string_array_size(some) == 0);
  /* The failed create leaves the caller's flat pointer NULL. */
  CHECK(kq_string_array_create_memory_array(NULL, &flat, &index) == 0 && flat == NULL);
  CHECK(kq_string_array_create_memory_array(some, &flat, NULL) == 1);
  /* A NULL array cannot release the flat array and leaves the pointer set, so the next call can
     still release it through a real array. */
  CHECK(kq_string_array_free_memory_array(NULL, &flat) == 0 && flat != NULL);
  CHECK(kq_string_array_free_memory_array(some, &flat) == 1);
  /* That release recorded success in the array used. */
  CHECK(kq_string_array_error(some) == KQ_C_ERROR_SUCCESS);
  kq_string_array_free(some);
}

/* Every test runs even after failures; the exit status is 1 if any check failed, 0 otherwise. */
int main(void) {
  TestConstants();
  TestVersion();
  TestNewAndFree();
  TestUtf8RoundTrip();
  TestUtf16();
  TestSortedOrder();
  TestFind();
  TestSet();
  TestGetBuffers();
  TestRemove();
  TestAppend();
  TestAddMany();
  TestAddManyRefusedLengths();
  TestMemoryArray();
  TestBadArguments();
  TestNullArray();
  if (g_failures != 0) {
    fprintf(stderr, "%d checks failed\n", g_failures);
    return 1;
  }
  printf("all checks of the C interface passed\n");
  return 0;
}
