#include "stream/sample_packing.h"

#include "abi/byteorder.h"
#include "stream/sample_packing_dither.h"

namespace {

// The scalings of 16-bit and shallower samples, each applied to every
// sample of a frame. The shift is fixed for the whole frame, so the loops
// below carry no per-sample decisions.
struct Unscaled {
    int32_t operator()(int32_t sample) const { return sample; }
};
struct ShiftUp {
    uint32_t bits;
    int32_t operator()(int32_t sample) const {
        return static_cast<int32_t>(static_cast<uint32_t>(sample) << bits);
    }
};

inline uint32_t half(int32_t sample) { return static_cast<uint16_t>(sample); }

// The element for two 16-bit halves, as the native word whose bytes in
// memory are big-endian. On a little-endian machine the halves trade places
// and each swaps its two bytes: shifts and masks, which the vector units of
// both targets have, where a whole-word byte swap has no vector form before
// SSSE3.
inline uint32_t element(uint32_t high, uint32_t low) {
    if constexpr (abi::kNativeBigEndian) {
        return (high << 16) | low;
    } else {
        const uint32_t word = (low << 16) | high;
        return ((word & 0x00ff00ffu) << 8) | ((word >> 8) & 0x00ff00ffu);
    }
}

// One element per sample instant. The loops are plain enough for the
// compiler's loop vectoriser: no aliasing, one store per iteration. Four
// vectors per turn spread the loop's own instructions.
template <class Scale>
void packTwo(uint32_t* __restrict out, const int32_t* __restrict first, const int32_t* __restrict second,
             uint32_t count, Scale scale) {
#pragma GCC unroll 4
    for (uint32_t i = 0; i < count; ++i) out[i] = element(half(scale(first[i])), half(scale(second[i])));
}

// Mono: the same 16-bit value in both halves of each element.
template <class Scale>
void packOne(uint32_t* __restrict out, const int32_t* __restrict only, uint32_t count, Scale scale) {
#pragma GCC unroll 4
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t sample = half(scale(only[i]));
        out[i] = element(sample, sample);
    }
}

template <class Scale>
void packWith(uint32_t* out, const int32_t* const channel[], uint32_t channelCount, uint32_t count,
              Scale scale) {
    if (channelCount >= 2)
        packTwo(out, channel[0], channel[1], count, scale);
    else
        packOne(out, channel[0], count, scale);
}

}  // namespace

void packSamples(uint32_t* elements, const int32_t* const channel[], uint32_t channelCount,
                 uint32_t bitsPerSample, uint64_t firstSample, uint32_t count) {
    if (bitsPerSample > 16)
        packDeepSamples(elements, channel, channelCount, bitsPerSample, firstSample, count);
    else if (bitsPerSample < 16)
        packWith(elements, channel, channelCount, count, ShiftUp{16 - bitsPerSample});
    else
        packWith(elements, channel, channelCount, count, Unscaled{});
}
