// What the dither packing's per-processor files share: the rule for one
// sample, the frame they pack, and the one-by-one loop that packs the
// samples their vector loops leave. Private to stream/sample_packing_dither*.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "abi/byteorder.h"

// The rule, which the vector loops compute exactly:
//
//   word(n)  for the sample number n (its low 32 bits): q = n with bit 2
//            cleared, a = q, b = q * kWeyl + kKey; two rounds of
//            a += b; b = rotl(b, r) ^ a with r = 16, 8; then, each 16-bit
//            half on its own (modulo 2^16), b = b * kMulB and
//            a = a * kMulA + b; b = rotl(b, 8) ^ a; a = a * kMulB + b
//            (halfwise again). The word is b when bit 2 of n is set, else
//            a. One word serves both channels, and one hash of q serves
//            the eight sample instants q..q+7.
//   dither   channel 0: bits 31..24 + bits 15..9 times 2 of the word - 127;
//            channel 1: bits 23..16 + bits 7..1 times 2 - 127. A uniform
//            byte plus an even one is triangular over +-255/256 of an
//            output step; its mean, 127.5 + 127 - 127, is the half step
//            that the flooring shift below needs to round without bias
//            (two uniform bytes and -127 would be 1/512 of a step high).
//   sample   scaled to 24 bits (shifted up, or down for deeper ones),
//            plus the dither, shifted right by 8, saturated to 16 bits.
//
// An exact channel has dither 0 and no offset: its samples are shifted
// down unchanged. The hash takes adds, xors, rotations and 16-bit
// multiplies, which the vector units of both targets have (AltiVec has no
// 32-bit multiply). The multiplies carry every bit of a half into its high
// byte and the rotation by 8 brings high bytes low: the rounds alone mix
// too weakly for neighbouring instants to look independent.
namespace dither {

constexpr uint32_t kWeyl = 0x9E3779B9u;
constexpr uint32_t kKey = 0x6A09E667u;
constexpr uint32_t kMulA = 0x9E3779B9u;  // both halves odd
constexpr uint32_t kMulB = 0xB5AD4ECBu;
constexpr uint32_t kEvenLowBits = 0xFFFFFEFEu;  // the word's bits that the dither takes
constexpr int32_t kRoundingOffset = -127;
constexpr uint32_t kGroup = 8;  // sample instants per hash of q

// Each 16-bit half of x times that of k, and plus that of y, modulo 2^16.
inline uint32_t halvesTimes(uint32_t x, uint32_t k) {
    return ((x >> 16) * (k >> 16)) << 16 | (((x & 0xffffu) * (k & 0xffffu)) & 0xffffu);
}
inline uint32_t halvesPlus(uint32_t x, uint32_t y) {
    return ((x & 0xffff0000u) + (y & 0xffff0000u)) | ((x + y) & 0xffffu);
}

inline uint32_t word(uint32_t n) {
    const uint32_t q = n & ~4u;
    uint32_t a = q;
    uint32_t b = q * kWeyl + kKey;
    a += b;
    b = std::rotl(b, 16) ^ a;
    a += b;
    b = std::rotl(b, 8) ^ a;
    b = halvesTimes(b, kMulB);
    a = halvesPlus(halvesTimes(a, kMulA), b);
    b = std::rotl(b, 8) ^ a;
    a = halvesPlus(halvesTimes(a, kMulB), b);
    return ((n & 4) != 0 ? b : a) & kEvenLowBits;
}

inline int32_t byteOf(uint32_t w, int shift) { return static_cast<int32_t>((w >> shift) & 0xffu); }

// How one channel of this frame is treated.
struct ChannelRule {
    bool dithered;
    int32_t dither(uint32_t w, uint32_t c) const {
        if (!dithered) return 0;
        return c == 0 ? byteOf(w, 24) + byteOf(w, 8) + kRoundingOffset
                      : byteOf(w, 16) + byteOf(w, 0) + kRoundingOffset;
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

inline int32_t reduced(int32_t sample24, int32_t dither) {
    return std::clamp((sample24 + dither) >> 8, int32_t{-32768}, int32_t{32767});
}

inline uint32_t half(int32_t sample) { return static_cast<uint16_t>(sample); }

// A frame to pack: its elements, its channels' samples and how each channel
// is treated.
struct Frame {
    uint32_t* out;
    const int32_t* first;
    const int32_t* second;  // equal to first for a one-channel frame
    bool mono;
    ChannelRule rule[2];
    uint32_t scaleBits;
};

// Sample instants `from` to `to` of the frame whose first is sample `n`.
template <Scale S>
void packOneByOne(const Frame& f, uint32_t n, uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) {
        const uint32_t w = word(n + i);
        const uint32_t high = half(reduced(to24<S>(f.first[i], f.scaleBits), f.rule[0].dither(w, 0)));
        const uint32_t low =
            f.mono ? high : half(reduced(to24<S>(f.second[i], f.scaleBits), f.rule[1].dither(w, 1)));
        f.out[i] = abi::toBig((high << 16) | low);  // the FrameBuffer is big-endian
    }
}

// Packs the whole frame of `count` sample instants, the first of them
// sample `n`, at its scaling. Each processor's file defines it: the vector
// units' loops where the arrays allow, the rest one by one.
void packFrame(const Frame& f, Scale scale, uint32_t n, uint32_t count);

// packFrame for a vector unit: Vectors::pack<S, Mono>(f, n, count) packs
// the frame from its start up to the sample instant it answers, in whole
// groups where the arrays allow; the rest goes one by one.
template <class Vectors, Scale S>
void packWith(const Frame& f, uint32_t n, uint32_t count) {
    const uint32_t done =
        f.mono ? Vectors::template pack<S, true>(f, n, count) : Vectors::template pack<S, false>(f, n, count);
    packOneByOne<S>(f, n, done, count);
}

template <class Vectors>
void packFrameWith(const Frame& f, Scale scale, uint32_t n, uint32_t count) {
    switch (scale) {
    case Scale::None:
        return packWith<Vectors, Scale::None>(f, n, count);
    case Scale::Up:
        return packWith<Vectors, Scale::Up>(f, n, count);
    case Scale::Down:
        return packWith<Vectors, Scale::Down>(f, n, count);
    }
}

}  // namespace dither
