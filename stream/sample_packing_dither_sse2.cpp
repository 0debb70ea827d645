// The dither packing on SSE2: groups of eight sample instants, one hash of
// their sample number for all eight, between the one-by-one edges.
#include <emmintrin.h>

#include <algorithm>

#include "stream/sample_packing_dither_rule.h"

namespace dither {
namespace {

constexpr uintptr_t kVectorBytes = 16;

template <int R>
__m128i rotate(__m128i x) {
    if constexpr (R == 16) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
    } else {
        return _mm_or_si128(_mm_slli_epi32(x, R), _mm_srli_epi32(x, 32 - R));
    }
}

// The dither words of eight sample instants, from the counters of their
// group: `a` holds q..q+3 after the first round's addition, q * (1 +
// kWeyl) + kKey, which is a counter too; `b` the same q times kWeyl plus
// kKey. The words keep the bits kEvenLowBits drops: channelBytes drops
// them.
struct Words {
    __m128i first, second;
};
[[gnu::always_inline]] inline Words hashGroup(__m128i a, __m128i b) {
    const __m128i mulB = _mm_set1_epi32(static_cast<int>(kMulB));
    b = _mm_xor_si128(rotate<16>(b), a);
    a = _mm_add_epi32(a, b);
    b = _mm_xor_si128(rotate<8>(b), a);
    b = _mm_mullo_epi16(b, mulB);
    a = _mm_add_epi16(_mm_mullo_epi16(a, _mm_set1_epi32(static_cast<int>(kMulA))), b);
    b = _mm_xor_si128(rotate<8>(b), a);
    a = _mm_add_epi16(_mm_mullo_epi16(a, mulB), b);
    return {a, b};
}

// One channel's dither from the 16-bit halves of each word (the high half
// is the second in memory): channel 0 takes bits 31..24 and 15..9,
// channel 1 bits 23..16 and 7..1, in place (one instruction each);
// pmaddwd weighs them 1 and 2 and sums them.
struct ChannelVector {
    __m128i weights;
    __m128i offset;
    ChannelVector(const ChannelRule& rule, uint32_t c)
        : weights(_mm_set1_epi32(!rule.dithered ? 0 : c == 0 ? 0x00010002 : 0x00010001)),
          offset(_mm_set1_epi32(rule.dithered ? kRoundingOffset : 0)) {}
};

template <uint32_t C>
__m128i channelBytes(__m128i word) {
    // (half * 256) >> 16 is bits 15..8 of the half, (half * 128) >> 16 bits 15..9.
    if constexpr (C == 0) return _mm_mulhi_epu16(word, _mm_set1_epi32(0x01000080));
    return _mm_and_si128(word, _mm_set1_epi32(0x00ff00fe));
}

template <Scale S, uint32_t C>
__m128i reducedVector(const int32_t* at, __m128i word, const ChannelVector& c, uint32_t bits) {
    __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(at));
    if constexpr (S == Scale::Up) x = _mm_sll_epi32(x, _mm_cvtsi32_si128(static_cast<int>(bits)));
    if constexpr (S == Scale::Down) x = _mm_sra_epi32(x, _mm_cvtsi32_si128(static_cast<int>(bits)));
    const __m128i dither = _mm_add_epi32(_mm_madd_epi16(channelBytes<C>(word), c.weights), c.offset);
    return _mm_srai_epi32(_mm_add_epi32(x, dither), 8);
}

// The 16-bit lanes' bytes swapped: the FrameBuffer is big-endian.
__m128i bigEndian(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }

template <Scale S, bool Mono>
void packVector(const Frame& f, uint32_t n, uint32_t from, uint32_t to) {
    const ChannelVector c0(f.rule[0], 0);
    const ChannelVector c1(f.rule[1], 1);
    uint32_t* __restrict out = f.out;
    const int32_t* __restrict first = f.first;
    const int32_t* __restrict second = f.second;
    const uint32_t bits = f.scaleBits;
    constexpr uint32_t kStepA = 1 + kWeyl;
    __m128i a = _mm_add_epi32(_mm_set1_epi32(static_cast<int>((n + from) * kStepA + kKey)),
                              _mm_set_epi32(static_cast<int>(3 * kStepA), static_cast<int>(2 * kStepA),
                                            static_cast<int>(kStepA), 0));
    __m128i b = _mm_add_epi32(_mm_set1_epi32(static_cast<int>((n + from) * kWeyl + kKey)),
                              _mm_set_epi32(static_cast<int>(3 * kWeyl), static_cast<int>(2 * kWeyl),
                                            static_cast<int>(kWeyl), 0));
    const __m128i stepA = _mm_set1_epi32(static_cast<int>(kGroup * kStepA));
    const __m128i stepB = _mm_set1_epi32(static_cast<int>(kGroup * kWeyl));
    for (uint32_t i = from; i < to; i += kGroup) {
        const Words w = hashGroup(a, b);
        a = _mm_add_epi32(a, stepA);
        b = _mm_add_epi32(b, stepB);
        const __m128i high = _mm_packs_epi32(reducedVector<S, 0>(first + i, w.first, c0, bits),
                                             reducedVector<S, 0>(first + i + 4, w.second, c0, bits));
        __m128i low = high;
        if constexpr (!Mono)
            low = _mm_packs_epi32(reducedVector<S, 1>(second + i, w.first, c1, bits),
                                  reducedVector<S, 1>(second + i + 4, w.second, c1, bits));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bigEndian(_mm_unpacklo_epi16(high, low)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), bigEndian(_mm_unpackhi_epi16(high, low)));
    }
}

// The sample instants up to the first whole group of eight go one by one,
// then whole groups. Aligned sample arrays let the additions read them
// directly (the FrameBuffer may lie anywhere: unaligned stores); other
// frames, such as one a seek trims, go one by one.
template <Scale S, bool Mono>
uint32_t packVectors(const Frame& f, uint32_t n, uint32_t count) {
    const uint32_t from = std::min(count, (kGroup - n % kGroup) % kGroup);
    const uintptr_t ends =
        reinterpret_cast<uintptr_t>(f.first + from) | reinterpret_cast<uintptr_t>(f.second + from);
    if (ends % kVectorBytes != 0) return 0;
    packOneByOne<S>(f, n, 0, from);
    const uint32_t done = from + (count - from) / kGroup * kGroup;
    packVector<S, Mono>(f, n, from, done);
    return done;
}

// Whole groups of eight sample instants on the vector unit.
struct GroupsOfEight {
    template <Scale S, bool Mono>
    static uint32_t pack(const Frame& f, uint32_t n, uint32_t count) {
        return packVectors<S, Mono>(f, n, count);
    }
};

}  // namespace

void packFrame(const Frame& f, Scale scale, uint32_t n, uint32_t count) {
    packFrameWith<GroupsOfEight>(f, scale, n, count);
}

}  // namespace dither
