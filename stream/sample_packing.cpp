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
// memory are big-endian. Written with shifts and masks rather than a byte
// swap so that the loops below vectorise on either byte order.
inline uint32_t element(uint32_t high, uint32_t low) {
    if constexpr (abi::kNativeBigEndian) {
        return (high << 16) | low;
    } else {
        const auto swapped = [](uint32_t v) { return (v >> 8) | ((v & 0xFFu) << 8); };
        return swapped(high) | (swapped(low) << 16);
    }
}

template <class Scale>
void packTwo(uint32_t* __restrict out, const int32_t* first, const int32_t* second, uint32_t count,
             Scale scale) {
    for (uint32_t i = 0; i < count; ++i) out[i] = element(half(scale(first[i])), half(scale(second[i])));
}

template <class Scale>
void packOne(uint32_t* __restrict out, const int32_t* only, uint32_t count, Scale scale) {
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
                 uint32_t bitsPerSample, uint32_t count) {
    if (bitsPerSample > 16)
        packWith(elements, channel, channelCount, count, ShiftDown{bitsPerSample - 16});
    else if (bitsPerSample < 16)
        packWith(elements, channel, channelCount, count, ShiftUp{16 - bitsPerSample});
    else
        packWith(elements, channel, channelCount, count, Unscaled{});
}
