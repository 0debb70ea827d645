#include "stream/sample_packing_dither.h"

#include <algorithm>
#include <bit>

#include "abi/byteorder.h"

#if defined(__ALTIVEC__)
#include <altivec.h>
#undef vector
#undef pixel
#undef bool
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

// The rule, which the vector loops below compute exactly:
//
//   word(n)  for the sample number n (its low 32 bits): q = n with bit 2
//            cleared, a = q, b = q * kWeyl + kKey, four rounds of
//            a += b; b = rotl(b, r) ^ a with r = 16, 8, 15, 16; the word is
//            b when bit 2 of n is set, else a. One word serves both channels,
//            and one hash of q serves the eight sample instants q..q+7.
//   dither   channel 0: bits 31..24 + bits 15..8 of the word - 127;
//            channel 1: bits 23..16 + bits 7..0 - 127. The sum of two
//            uniform bytes is triangular over +-255/256 of an output step,
//            centred half a step up so that the shift below rounds.
//   sample   scaled to 24 bits (shifted up, or down for deeper ones),
//            plus the dither, shifted right by 8, saturated to 16 bits.
//
// An exact channel has dither 0 and no offset: its samples are shifted
// down unchanged. The hash takes only adds, xors and rotations, which the
// vector units of both targets have (AltiVec has no 32-bit multiply).

namespace {

constexpr uint32_t kWeyl = 0x9E3779B9u;
constexpr uint32_t kKey = 0x6A09E667u;
constexpr int32_t kRoundingOffset = -127;
[[maybe_unused]] constexpr uint32_t kGroup = 8;  // sample instants per hash of q (vector loops)

uint32_t ditherWord(uint32_t n) {
    const uint32_t q = n & ~4u;
    uint32_t a = q;
    uint32_t b = q * kWeyl + kKey;
    a += b;
    b = std::rotl(b, 16) ^ a;
    a += b;
    b = std::rotl(b, 8) ^ a;
    a += b;
    b = std::rotl(b, 15) ^ a;
    a += b;
    b = std::rotl(b, 16) ^ a;
    return (n & 4) != 0 ? b : a;
}

int32_t byteOf(uint32_t word, int shift) { return static_cast<int32_t>((word >> shift) & 0xffu); }

// How one channel of this frame is treated.
struct ChannelRule {
    bool dithered;
    int32_t dither(uint32_t word, uint32_t c) const {
        if (!dithered) return 0;
        return c == 0 ? byteOf(word, 24) + byteOf(word, 8) + kRoundingOffset
                      : byteOf(word, 16) + byteOf(word, 0) + kRoundingOffset;
    }
};

// Scaling to 24 bits, the dither's resolution; 24-bit streams, the common
// deep format, need none.
enum class Scale { None, Up, Down };

template <Scale S>
int32_t to24(int32_t sample, uint32_t bits) {
    if constexpr (S == Scale::Up) return static_cast<int32_t>(static_cast<uint32_t>(sample) << bits);
    if constexpr (S == Scale::Down) return sample >> bits;
    return sample;
}

int32_t reduced(int32_t sample24, int32_t dither) {
    return std::clamp((sample24 + dither) >> 8, int32_t{-32768}, int32_t{32767});
}

inline uint32_t half(int32_t sample) { return static_cast<uint16_t>(sample); }

struct Frame {
    uint32_t* out;
    const int32_t* first;
    const int32_t* second;  // equal to first for a one-channel frame
    bool mono;
    ChannelRule rule[2];
    uint32_t scaleBits;
};

template <Scale S>
void packScalar(const Frame& f, uint32_t n, uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) {
        const uint32_t word = ditherWord(n + i);
        const uint32_t high = half(reduced(to24<S>(f.first[i], f.scaleBits), f.rule[0].dither(word, 0)));
        const uint32_t low =
            f.mono ? high : half(reduced(to24<S>(f.second[i], f.scaleBits), f.rule[1].dither(word, 1)));
        f.out[i] = abi::toBig((high << 16) | low);  // the FrameBuffer is big-endian
    }
}

#if defined(__ALTIVEC__)

using U32 = __vector unsigned int;
using S32 = __vector signed int;
using U8 = __vector unsigned char;
using S16 = __vector signed short;

constexpr uintptr_t kVectorBytes = 16;

template <int R>
U32 rotate(U32 x) {
    return vec_rl(x, vec_splats(static_cast<unsigned int>(R)));
}

// The dither words of eight sample instants: `a` holds q..q+3, `b` the
// same q times kWeyl plus kKey.
struct Words {
    U32 first, second;
};
Words hashGroup(U32 a, U32 b) {
    a += b;
    b = rotate<16>(b) ^ a;
    a += b;
    b = rotate<8>(b) ^ a;
    a += b;
    b = rotate<15>(b) ^ a;
    a += b;
    b = rotate<16>(b) ^ a;
    return {a, b};
}

// One channel's dither: the weights pick its two bytes of each word (the
// first byte in memory is bits 31..24); vmsumubm adds them to the sample.
struct ChannelVector {
    U8 weights;
    U32 offset;
    ChannelVector(const ChannelRule& rule, uint32_t c) {
        const unsigned char on = rule.dithered ? 1 : 0;
        const unsigned char a = c == 0 ? on : 0;
        const unsigned char b = c == 0 ? 0 : on;
        weights = U8{a, b, a, b, a, b, a, b, a, b, a, b, a, b, a, b};
        offset = vec_splats(static_cast<unsigned int>(rule.dithered ? kRoundingOffset : 0));
    }
};

// A vector of samples with the dither of `word` added, rounded and shifted
// to 16 bits (not yet saturated).
template <Scale S>
S32 reducedVector(S32 x, U32 word, const ChannelVector& c, uint32_t bits) {
    if constexpr (S == Scale::Up) x = vec_sl(x, vec_splats(bits));
    if constexpr (S == Scale::Down) x = vec_sra(x, vec_splats(bits));
    const U32 sum = vec_msum(reinterpret_cast<U8>(word), c.weights, reinterpret_cast<U32>(x)) + c.offset;
    return vec_sra(reinterpret_cast<S32>(sum), vec_splats(8u));
}

// What the loops below share: the frame's arrays from `from` on as aligned
// vectors, the channels' dither, and the hash counters from the group that
// begins at sample `group`.
template <Scale S>
struct VectorLoop {
    ChannelVector c0, c1;
    U32* __restrict out;
    const S32* __restrict first;
    const S32* __restrict second;
    uint32_t bits;
    U32 a, b;

    VectorLoop(const Frame& f, uint32_t from, uint32_t group)
        : c0(f.rule[0], 0),
          c1(f.rule[1], 1),
          out(reinterpret_cast<U32*>(f.out + from)),
          first(reinterpret_cast<const S32*>(f.first + from)),
          second(reinterpret_cast<const S32*>(f.second + from)),
          bits(f.scaleBits),
          a(vec_splats(group) + U32{0, 1, 2, 3}),
          b(vec_splats(group * kWeyl + kKey) + U32{0, kWeyl, 2 * kWeyl, 3 * kWeyl}) {}

    // The words of the next group of eight.
    Words nextWords() {
        const Words w = hashGroup(a, b);
        a += vec_splats(kGroup);
        b += vec_splats(kGroup * kWeyl);
        return w;
    }

    // Vectors v and v + 1 of eight sample instants, with their words.
    template <bool Mono>
    void pack(uint32_t v, U32 lowWords, U32 highWords) {
        const S16 high = vec_packs(reducedVector<S>(first[v], lowWords, c0, bits),
                                   reducedVector<S>(first[v + 1], highWords, c0, bits));
        S16 low = high;
        if constexpr (!Mono)
            low = vec_packs(reducedVector<S>(second[v], lowWords, c1, bits),
                            reducedVector<S>(second[v + 1], highWords, c1, bits));
        out[v] = reinterpret_cast<U32>(vec_mergeh(high, low));
        out[v + 1] = reinterpret_cast<U32>(vec_mergel(high, low));
    }
};

// Groups of eight sample instants from `from` to `to`, the first at a
// group's start.
template <Scale S, bool Mono>
void packVector(const Frame& f, uint32_t n, uint32_t from, uint32_t to) {
    VectorLoop<S> loop(f, from, n + from);
    const uint32_t vectors = (to - from) / 4;
    for (uint32_t v = 0; v < vectors; v += 2) {
        const Words w = loop.nextWords();
        loop.template pack<Mono>(v, w.first, w.second);
    }
}

// The same where the first aligned vector begins `lanes` (1 to 3) sample
// instants into a group: each vector's words are the window from that lane
// of two consecutive word vectors (vperm), the next group hashed a turn
// ahead.
template <Scale S, bool Mono>
void packVectorShifted(const Frame& f, uint32_t n, uint32_t from, uint32_t to, uint32_t lanes) {
    VectorLoop<S> loop(f, from, n + from - lanes);
    const U8 window = vec_splats(static_cast<unsigned char>(lanes * 4)) +
                      U8{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    Words w = loop.nextWords();
    const uint32_t vectors = (to - from) / 4;
    for (uint32_t v = 0; v < vectors; v += 2) {
        const Words next = loop.nextWords();
        loop.template pack<Mono>(v, vec_perm(w.first, w.second, window), vec_perm(w.second, next.first, window));
        w = next;
    }
}

// Where the vector loop starts: lvx and stvx take aligned vectors only, so
// after the elements that align the FrameBuffer every sample array must be
// aligned too (true where one allocator gives all of them, at whatever
// alignment); the start is moved on by four when that puts it in the second
// half of a group. Answers `count` when the frame goes one by one.
struct VectorStart {
    uint32_t from;
    uint32_t lanes;  // into the group of eight
};
VectorStart vectorStart(const Frame& f, uint32_t n, uint32_t count) {
    const auto address = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    const uint32_t align = static_cast<uint32_t>((kVectorBytes - address(f.out) % kVectorBytes) % kVectorBytes);
    if (align % sizeof(uint32_t) != 0) return {count, 0};
    uint32_t from = align / sizeof(uint32_t);
    if ((n + from) % kGroup >= 4) from += 4;
    if (from >= count || ((address(f.first + from) | address(f.second + from)) % kVectorBytes) != 0)
        return {count, 0};
    return {from, (n + from) % 4};
}

template <Scale S, bool Mono>
uint32_t packVectors(const Frame& f, uint32_t n, uint32_t count) {
    const VectorStart start = vectorStart(f, n, count);
    packScalar<S>(f, n, 0, start.from);
    const uint32_t done = start.from + (count - start.from) / kGroup * kGroup;
    if (start.lanes == 0)
        packVector<S, Mono>(f, n, start.from, done);
    else
        packVectorShifted<S, Mono>(f, n, start.from, done, start.lanes);
    return done;
}

#elif defined(__SSE2__)

constexpr uintptr_t kVectorBytes = 16;

template <int R>
__m128i rotate(__m128i x) {
    if constexpr (R == 16) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
    } else {
        return _mm_or_si128(_mm_slli_epi32(x, R), _mm_srli_epi32(x, 32 - R));
    }
}

struct Words {
    __m128i first, second;
};
Words hashGroup(__m128i a, __m128i b) {
    a = _mm_add_epi32(a, b);
    b = _mm_xor_si128(rotate<16>(b), a);
    a = _mm_add_epi32(a, b);
    b = _mm_xor_si128(rotate<8>(b), a);
    a = _mm_add_epi32(a, b);
    b = _mm_xor_si128(rotate<15>(b), a);
    a = _mm_add_epi32(a, b);
    b = _mm_xor_si128(rotate<16>(b), a);
    return {a, b};
}

// One channel's dither: channel 0 takes the high byte of each 16-bit half
// of the word, channel 1 the low byte; pmaddwd sums the two halves.
struct ChannelVector {
    __m128i weights;
    __m128i offset;
    explicit ChannelVector(const ChannelRule& rule)
        : weights(_mm_set1_epi32(rule.dithered ? 0x00010001 : 0)),
          offset(_mm_set1_epi32(rule.dithered ? kRoundingOffset : 0)) {}
};

template <uint32_t C>
__m128i channelBytes(__m128i word) {
    if constexpr (C == 0) return _mm_srli_epi16(word, 8);
    return _mm_and_si128(word, _mm_set1_epi32(0x00ff00ff));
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
    const ChannelVector c0(f.rule[0]);
    const ChannelVector c1(f.rule[1]);
    uint32_t* __restrict out = f.out;
    const int32_t* __restrict first = f.first;
    const int32_t* __restrict second = f.second;
    const uint32_t bits = f.scaleBits;
    __m128i a = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(n + from)), _mm_set_epi32(3, 2, 1, 0));
    __m128i b = _mm_add_epi32(_mm_set1_epi32(static_cast<int>((n + from) * kWeyl + kKey)),
                              _mm_set_epi32(static_cast<int>(3 * kWeyl), static_cast<int>(2 * kWeyl),
                                            static_cast<int>(kWeyl), 0));
    const __m128i stepA = _mm_set1_epi32(static_cast<int>(kGroup));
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
    packScalar<S>(f, n, 0, from);
    const uint32_t done = from + (count - from) / kGroup * kGroup;
    packVector<S, Mono>(f, n, from, done);
    return done;
}

#else

template <Scale, bool>
uint32_t packVectors(const Frame&, uint32_t, uint32_t) {
    return 0;
}

#endif

// Whole groups of eight sample instants on the vector unit, the rest one by
// one.
template <Scale S>
void packFrame(const Frame& f, uint32_t n, uint32_t count) {
    const uint32_t done = f.mono ? packVectors<S, true>(f, n, count) : packVectors<S, false>(f, n, count);
    packScalar<S>(f, n, done, count);
}

// Whether a sample has a nonzero bit among those the reduction drops; a
// channel without any is shifted exactly. Music has such a bit in nearly
// every sample, so the search usually ends at the first.
bool losesBits(const int32_t* samples, uint32_t count, uint32_t excess) {
    const uint32_t mask = (excess >= 32 ? 0u : (1u << excess)) - 1u;
    for (uint32_t i = 0; i < count; ++i)
        if ((static_cast<uint32_t>(samples[i]) & mask) != 0) return true;
    return false;
}

}  // namespace

void packDeepSamples(uint32_t* elements, const int32_t* const channel[], uint32_t channelCount,
                     uint32_t bitsPerSample, uint64_t firstSample, uint32_t count) {
    const bool mono = channelCount < 2;
    const int32_t* second = mono ? channel[0] : channel[1];
    const uint32_t excess = bitsPerSample - 16;
    const Frame f{elements,
                  channel[0],
                  second,
                  mono,
                  {{losesBits(channel[0], count, excess)}, {!mono && losesBits(second, count, excess)}},
                  bitsPerSample < 24 ? 24 - bitsPerSample : bitsPerSample - 24};
    const auto n = static_cast<uint32_t>(firstSample);
    if (bitsPerSample == 24)
        packFrame<Scale::None>(f, n, count);
    else if (bitsPerSample < 24)
        packFrame<Scale::Up>(f, n, count);
    else
        packFrame<Scale::Down>(f, n, count);
}
