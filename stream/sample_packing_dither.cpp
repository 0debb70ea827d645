#include "stream/sample_packing_dither.h"

#include "stream/sample_packing_dither_rule.h"

namespace {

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
    const dither::Frame f{elements,
                          channel[0],
                          second,
                          mono,
                          {{losesBits(channel[0], count, excess)}, {!mono && losesBits(second, count, excess)}},
                          bitsPerSample < 24 ? 24 - bitsPerSample : bitsPerSample - 24};
    const dither::Scale scale = bitsPerSample == 24  ? dither::Scale::None
                                : bitsPerSample < 24 ? dither::Scale::Up
                                                     : dither::Scale::Down;
    dither::packFrame(f, scale, static_cast<uint32_t>(firstSample), count);
}
