/*
 * Builds a whole FLAC stream in memory from Frame descriptions. flacStream writes the marker and
 * STREAMINFO from totals over the frames, then appends what frameBytes returns for each.
 * frameBytes puts one frame through a single BitWriter, so the order of its calls is the order of
 * the bits. Sample and residual counts are not compared with blockSize; the caller has to make
 * them agree.
 */
#include "frame_writer.h"

#include <algorithm>
#include <stdexcept>

#include "tests/fixtures/bit_writer.h"
#include "tests/fixtures/frame_header_codes.h"
#include "tests/fixtures/metadata_blocks.h"

namespace decoder_test {

namespace {

using fixtures::BitWriter;

// The header codes every depth these frames are written at.
uint32_t headerSampleSizeCode(uint32_t bits) {
    const uint32_t code = fixtures::sampleSizeCode(bits);
    // Code 0 in a frame header sends the decoder to STREAMINFO for the depth, so it is refused
    // here.
    if (code == 0) throw std::invalid_argument("a depth without a sample size code");
    return code;
}

unsigned channelCount(const Frame& frame) {
    return frame.coding == Coding::Independent ? static_cast<unsigned>(frame.subframes.size()) : 2;
}

// The side channel carries one bit more.
unsigned subframeBits(const Frame& frame, size_t channel) {
    // The difference of two 16-bit values reaches 32767 - (-32768) = 65535, which takes 17 signed
    // bits. Right/side puts it first, the other two second.
    const bool side = (frame.coding == Coding::LeftSide && channel == 1) ||
                      (frame.coding == Coding::RightSide && channel == 0) ||
                      (frame.coding == Coding::MidSide && channel == 1);
    return frame.bitsPerSample + (side ? 1 : 0);
}

// No count is written: a decoder takes blockSize less the predictor order as the number of
// residuals.
void writeResidual(BitWriter& w, const Subframe& s) {
    w.put(0, 2);  // rice, 4-bit parameters
    w.put(0, 4);  // partition order 0
    // 15 is the escape code in this field, so the parameter has to stay within 0 to 14.
    w.put(s.riceParameter, 4);
    for (int32_t r : s.residual) w.rice(r, s.riceParameter);
}

std::vector<uint8_t> frameBytes(const Frame& frame) {
    BitWriter w;
    w.put(0x3ffe, 14);
    w.put(0, 1);
    w.put(0, 1);  // fixed block size
    w.put(7, 4);  // block size - 1 in 16 bits after the frame number
    w.put(9, 4);  // 44.1 kHz
    // Independent channels are coded as their number less one, so two give 1; the other Coding
    // values are the field's own codes.
    const unsigned coding = frame.coding == Coding::Independent ? channelCount(frame) - 1 : unsigned(frame.coding);
    w.put(coding, 4);
    w.put(headerSampleSizeCode(frame.bitsPerSample), 3);
    w.put(0, 1);
    w.put(frame.frameNumber, 8);
    w.put(frame.blockSize - 1, 16);
    // The fields so far make 56 bits, so the CRC-8 covers seven whole bytes.
    w.put(fixtures::crc8(w.bytes().data(), w.bytes().size()), 8);
    for (size_t c = 0; c < frame.subframes.size(); ++c) {
        const Subframe& s = frame.subframes[c];
        const unsigned bits = subframeBits(frame, c);
        w.put(0, 1);
        switch (s.kind) {
            case Subframe::Kind::Verbatim:
                w.put(1, 6);
                w.put(0, 1);
                for (int64_t x : s.samples) w.putSigned(x, bits);
                break;
            case Subframe::Kind::Fixed:
                w.put(8 | s.fixedOrder, 6);
                w.put(0, 1);
                for (int64_t x : s.samples) w.putSigned(x, bits);
                writeResidual(w, s);
                break;
            case Subframe::Kind::Lpc:
                // Order 12 gives 32 | 11 = 43; an empty coefficient list has no valid code.
                w.put(32 | (s.coefficients.size() - 1), 6);
                w.put(0, 1);
                for (int64_t x : s.samples) w.putSigned(x, bits);
                w.put(s.precision - 1, 4);
                w.putSigned(s.shift, 5);
                for (int32_t q : s.coefficients) w.putSigned(q, s.precision);
                writeResidual(w, s);
                break;
        }
    }
    w.padToByte();
    const uint16_t crc = fixtures::crc16(w.bytes().data(), w.bytes().size());
    w.put(crc, 16);
    return w.bytes();
}

}  // namespace

std::vector<uint8_t> flacStream(const std::vector<Frame>& frames) {
    fixtures::StreamInfo info;
    // 16 is the smallest block size STREAMINFO may state, so shorter frames do not lower it.
    uint32_t largest = 16;
    uint64_t total = 0;
    for (const Frame& f : frames) {
        largest = std::max(largest, f.blockSize);
        total += f.blockSize;
    }
    info.minBlockSize = largest;
    info.maxBlockSize = largest;
    info.sampleRate = 44100;
    // front() needs at least one frame.
    info.channels = channelCount(frames.front());
    info.bitsPerSample = frames.front().bitsPerSample;
    info.totalSamples = total;
    std::vector<uint8_t> out = {'f', 'L', 'a', 'C'};
    const auto block = fixtures::metadataBlock(fixtures::BlockType::StreamInfo, true, fixtures::streamInfoBody(info));
    out.insert(out.end(), block.begin(), block.end());
    for (const Frame& f : frames) {
        const auto bytes = frameBytes(f);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

}  // namespace decoder_test
