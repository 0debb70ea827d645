#include "stream/sample_packing.h"

#include "abi/byteorder.h"

namespace {

// The scalings, each applied to every sample of a frame. The shift is fixed
// for the whole frame, so the loops below carry no per-sample decisions.
struct Unscaled {
    int32_t operator()(int32_t sample) const { return sample; }
};
struct ShiftDown {
    uint32_t bits;
    int32_t operator()(int32_t sample) const { return sample >> bits; }
};
struct ShiftUp {
    uint32_t bits;
    int32_t operator()(int32_t sample) const {
        return static_cast<int32_t>(static_cast<uint32_t>(sample) << bits);
    }
};

inline uint32_t half(int32_t sample) { return static_cast<uint16_t>(sample); }

// The element for two 16-bit halves, as the native word whose bytes in
// memory are big-endian: one byte swap on a little-endian machine.
inline uint32_t element(uint32_t high, uint32_t low) {
    const uint32_t word = (high << 16) | low;
    if constexpr (abi::kNativeBigEndian) {
        return word;
    } else {
        return __builtin_bswap32(word);
    }
}

// A 16-bit sample as it lies in memory: big-endian.
inline uint16_t inMemoryOrder(uint32_t sample) {
    const auto value = static_cast<uint16_t>(sample);
    if constexpr (abi::kNativeBigEndian) {
        return value;
    } else {
        return __builtin_bswap16(value);
    }
}

template <class Scale>
void packTwo(uint32_t* __restrict out, const int32_t* first, const int32_t* second, uint32_t count,
             Scale scale) {
    for (uint32_t i = 0; i < count; ++i) out[i] = element(half(scale(first[i])), half(scale(second[i])));
}

// Mono: the same 16-bit value stored into both halves of each element. The
// FrameBuffer is only ever read as bytes, so writing it as halves is sound.
template <class Scale>
void packOne(uint32_t* __restrict out, const int32_t* only, uint32_t count, Scale scale) {
    auto* halves = reinterpret_cast<uint16_t*>(out);
#pragma GCC unroll 4
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t sample = inMemoryOrder(half(scale(only[i])));
        halves[2 * i] = sample;
        halves[2 * i + 1] = sample;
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
                 uint32_t bitsPerSample, uint32_t count) {
    if (bitsPerSample > 16)
        packWith(elements, channel, channelCount, count, ShiftDown{bitsPerSample - 16});
    else if (bitsPerSample < 16)
        packWith(elements, channel, channelCount, count, ShiftUp{16 - bitsPerSample});
    else
        packWith(elements, channel, channelCount, count, Unscaled{});
}
