// The dither packing on AltiVec: groups of eight sample instants, one hash
// of their sample number for all eight, between the one-by-one edges.
#include <altivec.h>
#undef vector
#undef pixel
#undef bool

#include "stream/sample_packing_dither_rule.h"

namespace dither {
namespace {

using U32 = __vector unsigned int;
using S32 = __vector signed int;
using U8 = __vector unsigned char;
using U16 = __vector unsigned short;
using S16 = __vector signed short;

constexpr uintptr_t kVectorBytes = 16;

template <int R>
U32 rotate(U32 x) {
    return vec_rl(x, vec_splats(static_cast<unsigned int>(R)));
}

// Each 16-bit half of x times that of k, plus that of y (vmladduhm).
U32 halvesTimesPlus(U32 x, uint32_t k, U32 y) {
    const U16 factor = reinterpret_cast<U16>(vec_splats(k));
    return reinterpret_cast<U32>(vec_mladd(reinterpret_cast<U16>(x), factor, reinterpret_cast<U16>(y)));
}

// The dither words of eight sample instants, from the counters of their
// group: `a` holds q..q+3 after the first round's addition, q * (1 +
// kWeyl) + kKey, which is a counter too; `b` the same q times kWeyl plus
// kKey. The words keep only the bits the dither takes (kEvenLowBits).
struct Words {
    U32 first, second;
};
[[gnu::always_inline]] inline Words hashGroup(U32 a, U32 b) {
    b = rotate<16>(b) ^ a;
    a += b;
    b = rotate<8>(b) ^ a;
    b = halvesTimesPlus(b, kMulB, vec_splats(0u));
    a = halvesTimesPlus(a, kMulA, b);
    b = rotate<8>(b) ^ a;
    a = halvesTimesPlus(a, kMulB, b);
    const U32 taken = vec_splats(kEvenLowBits);
    return {a & taken, b & taken};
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
          a(vec_splats(group * (1 + kWeyl) + kKey) + U32{0, 1 + kWeyl, 2 * (1 + kWeyl), 3 * (1 + kWeyl)}),
          b(vec_splats(group * kWeyl + kKey) + U32{0, kWeyl, 2 * kWeyl, 3 * kWeyl}) {}

    // The words of the next group of eight.
    Words nextWords() {
        const Words w = hashGroup(a, b);
        a += vec_splats(kGroup * (1 + kWeyl));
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
    packOneByOne<S>(f, n, 0, start.from);
    const uint32_t done = start.from + (count - start.from) / kGroup * kGroup;
    if (start.lanes == 0)
        packVector<S, Mono>(f, n, start.from, done);
    else
        packVectorShifted<S, Mono>(f, n, start.from, done, start.lanes);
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
