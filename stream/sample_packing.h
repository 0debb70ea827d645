// Packing one decoded frame into the FrameBuffer's format: one big-endian
// 32-bit element per sample instant, channel 0 as a signed 16-bit value in
// the high half, channel 1 in the low half.
#pragma once

#include <cstdint>

// `channel` holds `channelCount` arrays of `count` samples at
// `bitsPerSample` bits each, the first of them the stream's sample
// `firstSample`. Samples are scaled to 16 bits: shallower ones shifted left
// by the shortfall, deeper ones dithered and rounded
// (stream/sample_packing_dither.h). A one-channel frame fills both halves
// with channel 0; of a frame with more than two channels, channels 0 and 1
// are taken.
void packSamples(uint32_t* elements, const int32_t* const channel[], uint32_t channelCount,
                 uint32_t bitsPerSample, uint64_t firstSample, uint32_t count);
