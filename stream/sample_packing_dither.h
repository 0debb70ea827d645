// Reducing samples deeper than 16 bits to the FrameBuffer's 16: triangular
// (TPDF) dither of one output step, keyed by the sample's position, then
// rounding and saturation.
#pragma once

#include <cstdint>

// Packs a frame of `bitsPerSample` > 16 whose first sample instant is the
// stream's sample `firstSample`. For each of channels 0 and 1 (channel 0
// only for a one-channel frame, whose value fills both halves): when any of
// its samples has a nonzero bit below the 16 kept, every sample gets the
// dither for its position and channel added, is rounded and saturated to
// the signed 16-bit range; otherwise the channel is shifted down exactly.
// A sample's dither depends on its absolute sample number and its channel
// alone, so a seek, a gap or another block size gives it the same value;
// whether it is dithered at all is decided over the frame as libFLAC
// writes it (trimmed, after a seek).
void packDeepSamples(uint32_t* elements, const int32_t* const channel[], uint32_t channelCount,
                     uint32_t bitsPerSample, uint64_t firstSample, uint32_t count);
