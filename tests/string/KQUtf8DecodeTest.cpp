// The UTF-8 decoder with the ASCII fast path against the one that decodes a code point at a time,
// and FromUtf8 against both: the same units and the same well-formedness for texts built to put
// every kind of sequence at every offset of the blocks the fast path reads (16 bytes with SSE2,
// 8 in a word), after ASCII runs of every length around those blocks.
#include "KQUtf8Decode.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "KQString.h"

namespace {

struct Decoded {
  std::u16string units;
  bool wellFormed = false;
};

void Put(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

Decoded Scalar(std::string_view utf8) {
  Decoded d;
  d.wellFormed = kq::utf8::DecodeScalar(utf8, [&d](char32_t cp) { Put(d.units, cp); });
  return d;
}

Decoded Runs(std::string_view utf8) {
  Decoded d;
  d.wellFormed = kq::utf8::DecodeRuns(
      utf8,
      [&d](const unsigned char* bytes, std::size_t count) {
        EXPECT_NE(count, 0u) << "an empty ASCII block";
        const std::size_t at = d.units.size();
        d.units.resize(at + count);
        kq::utf8::WidenAscii(bytes, count, d.units.data() + at);
      },
      [&d](char32_t cp) { Put(d.units, cp); });
  return d;
}

// Sequences of each kind: well-formed ones of every length, and ill-formed ones the scalar step
// turns into one or more U+FFFD (a stray continuation byte, a lead that starts nothing, overlongs,
// an encoded surrogate, a value beyond U+10FFFF, a truncated sequence, a sequence broken by an
// ASCII byte).
struct Piece {
  const char* name;
  std::string bytes;
};

const Piece kPieces[] = {
    {"TwoBytes", "\xC3\xA9"},
    {"ThreeBytes", "\xE2\x82\xAC"},
    {"FourBytes", "\xF0\x9F\x98\x80"},
    {"HighestCodePoint", "\xF4\x8F\xBF\xBF"},
    {"SpelledReplacement", "\xEF\xBF\xBD"},
    {"StrayContinuation", "\x80"},
    {"LeadC0", "\xC0\xAF"},
    {"LeadFF", "\xFF"},
    {"OverlongThree", "\xE0\x80\xAF"},
    {"EncodedSurrogate", "\xED\xA0\x80"},
    {"BeyondLast", "\xF4\x90\x80\x80"},
    {"TruncatedFour", "\xF0\x9F\x98"},
    {"BrokenByAscii", "\xE2\x82z"},
    {"NulByte", std::string(1, '\0')},
};

class Utf8Decode : public testing::TestWithParam<Piece> {};

// The piece after every length of ASCII run from 0 to 40 (across two 16-byte blocks and five
// words), followed by ASCII runs of a few lengths, and twice in a row: the fast decoder gives
// what the scalar one gives, and FromUtf8 gives that too.
TEST_P(Utf8Decode, MatchesTheScalarDecoderAtEveryOffset) {
  const Piece& piece = GetParam();
  for (std::size_t before = 0; before <= 40; ++before) {
    for (const std::size_t after : {0, 1, 7, 8, 15, 16, 17, 33}) {
      std::string text;
      for (std::size_t i = 0; i < before; ++i) {
        text.push_back(static_cast<char>('A' + i % 26));
      }
      text += piece.bytes;
      text.append(after, 'q');
      text += piece.bytes;
      SCOPED_TRACE(testing::Message()
                   << piece.name << " after " << before << " ASCII bytes, " << after << " between");
      const Decoded scalar = Scalar(text);
      const Decoded runs = Runs(text);
      EXPECT_EQ(runs.units, scalar.units);
      EXPECT_EQ(runs.wellFormed, scalar.wellFormed);
      bool wellFormed = !scalar.wellFormed;
      const CKQString made = CKQString::FromUtf8(text, &wellFormed);
      EXPECT_EQ(std::u16string(made.View()), scalar.units);
      EXPECT_EQ(wellFormed, scalar.wellFormed);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pieces, Utf8Decode, testing::ValuesIn(kPieces),
                         [](const testing::TestParamInfo<Piece>& piece) {
                           return piece.param.name;
                         });

// Plain ASCII of every length around the block sizes: one block, the same units.
TEST(Utf8DecodeAscii, EveryLengthAroundTheBlocksIsOneRun) {
  for (std::size_t length = 0; length <= 70; ++length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      text.push_back(static_cast<char>(0x01 + (i * 37) % 0x7F)); // every value below 0x80
    }
    std::size_t blocks = 0;
    std::u16string units;
    EXPECT_TRUE(kq::utf8::DecodeRuns(
        text,
        [&](const unsigned char* bytes, std::size_t count) {
          ++blocks;
          const std::size_t at = units.size();
          units.resize(at + count);
          kq::utf8::WidenAscii(bytes, count, units.data() + at);
        },
        [](char32_t) { ADD_FAILURE() << "a code point outside the ASCII run"; }));
    EXPECT_EQ(blocks, length == 0 ? 0u : 1u) << length;
    EXPECT_EQ(units, std::u16string(text.begin(), text.end())) << length;
    EXPECT_EQ(
        kq::utf8::AsciiPrefix(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
        length);
  }
}

// AsciiPrefix finds the first byte at or above 0x80 at every position of a 40-byte text, and
// reads nothing past the size it is given (the byte after it is not ASCII).
TEST(Utf8DecodeAscii, PrefixEndsAtTheFirstHighByte) {
  for (std::size_t at = 0; at < 40; ++at) {
    for (const int high : {0x80, 0xC3, 0xFF}) {
      std::string text(40, 'x');
      text[at] = static_cast<char>(high);
      const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
      EXPECT_EQ(kq::utf8::AsciiPrefix(bytes, text.size()), at);
      EXPECT_EQ(kq::utf8::AsciiPrefix(bytes, at), at);
    }
  }
}

} // namespace
