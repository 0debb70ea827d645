// FLAC streams written bit by bit for the decoder routines' tests: frames
// with chosen subframes (VERBATIM, FIXED, LPC with one rice partition) and
// channel codings, so that decoded samples can be put anywhere, beyond the
// frame's bit depth included, with valid CRCs.
#pragma once

#include <cstdint>
#include <vector>

namespace decoder_test {

struct Subframe {
    enum class Kind { Verbatim, Fixed, Lpc } kind = Kind::Verbatim;
    // Verbatim: every sample; Fixed and Lpc: the warm-up samples.
    std::vector<int64_t> samples;
    unsigned fixedOrder = 0;
    std::vector<int32_t> coefficients;  // Lpc: its order is their number
    unsigned precision = 15;
    int shift = 0;
    std::vector<int32_t> residual;  // Fixed and Lpc
    unsigned riceParameter = 8;
};

enum class Coding : unsigned { Independent = 0, LeftSide = 8, RightSide = 9, MidSide = 10 };

struct Frame {
    uint32_t blockSize = 0;
    uint32_t bitsPerSample = 16;  // 8, 12, 16, 20, 24 or 32: coded in the header, never left to STREAMINFO
    Coding coding = Coding::Independent;
    uint32_t frameNumber = 0;     // below 128
    std::vector<Subframe> subframes;
};

// "fLaC", STREAMINFO (44.1 kHz, no MD5), then the frames; the channels and
// bit depth of STREAMINFO are the first frame's.
std::vector<uint8_t> flacStream(const std::vector<Frame>& frames);

}  // namespace decoder_test
