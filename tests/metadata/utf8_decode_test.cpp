// The UTF-8 decoder on its own: every class of lead byte, the range limits
// of each length, and sequences cut short by the terminating NUL.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "metadata/utf8.h"
#include "tests/metadata/case_name.h"

namespace {

// One row of the table: the bytes handed to the decoder and the pair it must answer.
struct DecodeCase {
    const char* name;
    std::vector<unsigned char> bytes;  // a NUL is appended
    // kQuestion where the sequence is rejected; surrogates and values above 0x10FFFF are expected
    // unchanged.
    uint32_t codePoint;
    // Bytes used up, also when the answer is a question mark: an overlong form keeps its full
    // length, FE and FF take one byte, and a cut sequence ends before its NUL.
    uint32_t length;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DecodeCase.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

constexpr uint32_t kQuestion = 0x3F;

// A following byte gives its low six bits whatever its top bits are: C3 41 is 3 << 6 | 1 = 0xC1. A
// continuation byte in front is read as a two-byte lead, so A2 A9 gives 2 << 6 | 0x29 = 0xA9,
// while 80 41 gives 1, below the two-byte minimum of 0x80, and becomes a question mark. F8 80 A0
// 80 80 holds 0x20000, under the five-byte minimum of 0x200000, and is refused too.
const DecodeCase kCases[] = {
    {"ascii", {0x41, 0x42}, 0x41, 1},
    {"highest single byte", {0x7F}, 0x7F, 1},
    {"e acute", {0xC3, 0xA9}, 0xE9, 2},
    {"following byte not examined", {0xC3, 0x41}, 0xC1, 2},
    {"continuation as lead, below range", {0x80, 0x41}, kQuestion, 2},
    {"continuation as lead, in range", {0xA2, 0xA9}, 0xA9, 2},
    {"overlong two bytes", {0xC0, 0x80}, kQuestion, 2},
    {"highest two bytes", {0xDF, 0xBF}, 0x7FF, 2},
    {"overlong three bytes", {0xE0, 0x80, 0x80}, kQuestion, 3},
    {"lowest three bytes", {0xE0, 0xA0, 0x80}, 0x800, 3},
    {"surrogate passes", {0xED, 0xA0, 0x80}, 0xD800, 3},
    {"highest three bytes", {0xEF, 0xBF, 0xBF}, 0xFFFF, 3},
    {"emoji", {0xF0, 0x9F, 0x98, 0x80}, 0x1F600, 4},
    {"plane two", {0xF0, 0xA0, 0x80, 0x80}, 0x20000, 4},
    {"overlong four bytes", {0xF0, 0x8F, 0xBF, 0xBF}, kQuestion, 4},
    {"highest four bytes", {0xF7, 0xBF, 0xBF, 0xBF}, 0x1FFFFF, 4},
    {"lowest five bytes", {0xF8, 0x88, 0x80, 0x80, 0x80}, 0x200000, 5},
    {"five bytes holding 0x20000", {0xF8, 0x80, 0xA0, 0x80, 0x80}, kQuestion, 5},
    {"five bytes holding zero", {0xF8, 0x80, 0x80, 0x80, 0x80}, kQuestion, 5},
    {"highest five bytes", {0xFB, 0xBF, 0xBF, 0xBF, 0xBF}, 0x3FFFFFF, 5},
    {"overlong six bytes", {0xFC, 0x83, 0xBF, 0xBF, 0xBF, 0xBF}, kQuestion, 6},
    {"lowest six bytes", {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, 0x4000000, 6},
    {"highest six bytes", {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}, 0x7FFFFFFF, 6},
    {"FE", {0xFE, 0x41}, kQuestion, 1},
    {"FF", {0xFF, 0x80}, kQuestion, 1},
    // Cut short by the terminator: '?' and the position stops at the NUL,
    // whatever lies behind it.
    {"two bytes cut", {0xC3, 0x00, 0xA9}, kQuestion, 1},
    {"three bytes cut after two", {0xE2, 0x82, 0x00, 0xAC}, kQuestion, 2},
    {"three bytes cut after one", {0xE2, 0x00, 0x82, 0xAC}, kQuestion, 1},
    {"four bytes cut after three", {0xF0, 0x9F, 0x98, 0x00, 0x80}, kQuestion, 3},
    {"six bytes cut after five", {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0x00, 0xBF}, kQuestion, 5},
    {"continuation lead at the end", {0x80}, kQuestion, 1},
};

class DecodeUtf8Sequence : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8Sequence, GivesCodePointAndLength) {
    const DecodeCase& c = GetParam();
    std::vector<unsigned char> text = c.bytes;
    // The row that is a lone 0x80 depends on this NUL to count as cut short.
    text.push_back(0);
    const Utf8Sequence sequence = decodeUtf8Sequence(text.data());
    EXPECT_EQ(sequence.codePoint, c.codePoint);
    EXPECT_EQ(sequence.length, c.length);
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeUtf8Sequence, testing::ValuesIn(kCases),
                         metadata_test::caseName<DecodeCase>);

}  // namespace
