// Decoding UTF-8 into UTF-16, for CKQString::FromUtf8: the decoder of one code point at a time,
// and the same decoder with a fast path that hands runs of ASCII bytes over as blocks.
//
// Both decoders see the same code points and make the same U+FFFD: the fast one only finds where
// an ASCII run ends (16 bytes at a time with SSE2, where the target has it, else 8 at a time in a
// 64-bit word) and leaves every other byte to the scalar step.  Internal to the string library
// (header-only, part of the KQUtf16 target); the tests compare the two decoders.
#ifndef KQ_UTF8_DECODE_H
#define KQ_UTF8_DECODE_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kq::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// The number of leading bytes below 0x80 in `size` bytes at `bytes`: `size` when all are, else
// the index of the first byte that is not.  Reads no byte past `size`.
inline std::size_t AsciiPrefix(const unsigned char* bytes, std::size_t size) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; size - i >= 16; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
    if (high != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(high));
    }
  }
#endif
  for (; size - i >= 8; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + i, sizeof(word));
    const std::uint64_t high = word & 0x8080808080808080u;
    if (high != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return i + static_cast<std::size_t>(std::countr_zero(high)) / 8;
      } else {
        break; // the byte loop below finds it
      }
    }
  }
  while (i < size && bytes[i] < 0x80) {
    ++i;
  }
  return i;
}

// Widens `count` ASCII bytes at `src` to as many UTF-16 units at `dst`.
inline void WidenAscii(const unsigned char* src, std::size_t count, char16_t* dst) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; count - i >= 16; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(block, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_unpackhi_epi8(block, zero));
  }
#endif
  for (; i < count; ++i) {
    dst[i] = src[i];
  }
}

// Decodes the sequence that starts at bytes[i] (i < size), advances `i` past it and hands its
// code point, or U+FFFD, to `emit`.  Each maximal subpart of an ill-formed sequence (a valid lead
// byte followed by the longest run of continuation bytes that could still belong to it) becomes
// one U+FFFD, and so does every byte that can start nothing; the byte that broke a sequence is
// decoded afresh.  The ranges are those of the well-formed byte sequences, which exclude
// overlongs, surrogates and values beyond U+10FFFF at the second byte.  False when it made up a
// U+FFFD.
template <typename Emit>
bool DecodeOne(const unsigned char* bytes, std::size_t size, std::size_t& i, Emit& emit) {
  const unsigned lead = bytes[i++];
  if (lead < 0x80) {
    emit(char32_t{lead});
    return true;
  }
  int trailing = 0;
  unsigned low = 0x80; // allowed range of the next byte
  unsigned high = 0xBF;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    cp = lead & 0x0F;
    low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlongs
    high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    cp = lead & 0x07;
    low = lead == 0xF0 ? 0x90 : 0x80;  // no overlongs
    high = lead == 0xF4 ? 0x8F : 0xBF; // nothing beyond U+10FFFF
  } else {
    emit(kReplacement); // a stray continuation byte, C0, C1 or F5..FF
    return false;
  }
  for (; trailing > 0; --trailing) {
    if (i == size || bytes[i] < low || bytes[i] > high) {
      emit(kReplacement);
      return false;
    }
    cp = (cp << 6) | (bytes[i++] & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  emit(cp);
  return true;
}

// Hands every code point of `utf8` to `emit`, one at a time.  True when `utf8` is well-formed
// (no U+FFFD made up).
template <typename Emit> bool DecodeScalar(std::string_view utf8, Emit&& emit) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  bool wellFormed = true;
  std::size_t i = 0;
  while (i < size) {
    wellFormed = DecodeOne(bytes, size, i, emit) && wellFormed;
  }
  return wellFormed;
}

// The same decoding, with every run of ASCII bytes handed to `ascii(bytes, count)` as one block
// (never empty) and every other code point to `emit`, in order.  O(size): a run costs one load
// and test per 16 bytes, each other sequence one test for a run first.
template <typename Ascii, typename Emit>
bool DecodeRuns(std::string_view utf8, Ascii&& ascii, Emit&& emit) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  bool wellFormed = true;
  std::size_t i = 0;
  while (i < size) {
    const std::size_t run = AsciiPrefix(bytes + i, size - i);
    if (run != 0) {
      ascii(bytes + i, run);
      i += run;
      if (i == size) {
        break;
      }
    }
    wellFormed = DecodeOne(bytes, size, i, emit) && wellFormed;
  }
  return wellFormed;
}

} // namespace kq::utf8

#endif // KQ_UTF8_DECODE_H
