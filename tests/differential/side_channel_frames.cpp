#include "tests/differential/side_channel_frames.h"

#include <vector>

#include "tests/fixtures/bit_writer.h"
#include "tests/fixtures/file_bytes.h"
#include "tests/fixtures/flac_writer.h"
#include "tests/fixtures/frame_header_codes.h"

namespace differential {
namespace {

enum Assignment : uint32_t { kLeftSide = 8, kSideRight = 9, kMidSide = 10 };

// One frame of a variable block size stream: the two subframes as coded
// (the difference channel one bit wider).
std::vector<uint8_t> frame(uint64_t firstSample, uint32_t bits, Assignment assignment,
                           const std::vector<int32_t>& first, const std::vector<int32_t>& second) {
    const auto block = static_cast<uint32_t>(first.size());
    fixtures::BitWriter w;
    w.put(0x3FFE, 14);
    w.put(0, 1);
    w.put(1, 1);      // variable block size: the header codes the first sample's number
    w.put(7, 4);      // block size - 1 in 16 bits after the number
    w.put(0, 4);      // sample rate from STREAMINFO
    w.put(assignment, 4);
    w.put(fixtures::sampleSizeCode(bits), 3);  // a depth without a code is left to STREAMINFO
    w.put(0, 1);
    w.putCodedNumber(firstSample);
    w.put(block - 1, 16);
    w.put(fixtures::crc8(w.bytes().data(), w.bytes().size()), 8);
    const uint32_t widths[2] = {assignment == kSideRight ? bits + 1 : bits, assignment == kSideRight ? bits : bits + 1};
    const std::vector<int32_t>* subframes[2] = {&first, &second};
    for (int s = 0; s < 2; ++s) {
        w.put(0, 1);
        w.put(1, 6);  // VERBATIM
        w.put(0, 1);
        for (int32_t v : *subframes[s]) w.putSigned(v, widths[s]);
    }
    w.padToByte();
    w.put(fixtures::crc16(w.bytes().data(), w.bytes().size()), 16);
    return w.bytes();
}

struct Case {
    Assignment assignment;
    int32_t first, second;  // the subframes' values at the chosen place; 0 elsewhere
};

// For depth b (range [lo, hi]): pairs that undo to hi + 1, lo - 1, and to
// hi and lo exactly.
std::vector<Case> cases(uint32_t bits) {
    const int32_t hi = (1 << (bits - 1)) - 1, lo = -hi - 1;
    return {
        {kLeftSide, hi, -1},  // right = hi + 1
        {kLeftSide, hi, 0},   // right = hi
        {kLeftSide, lo, 1},   // right = lo - 1
        {kLeftSide, lo, 0},   // right = lo
        {kSideRight, 1, hi},  // left = hi + 1
        {kSideRight, -1, lo}, // left = lo - 1
        {kSideRight, 0, hi},  // left = hi
        // mid/side: m = 2 mid + (side & 1); left = (m + side) >> 1, right = (m - side) >> 1
        {kMidSide, hi, 1},    // left = hi + 1
        {kMidSide, lo, 3},    // right = lo - 1
        {kMidSide, hi, 0},    // both hi
        {kMidSide, lo, 0},    // both lo
    };
}

}  // namespace

void writeSideChannelStream(const std::string& path, uint32_t bits) {
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint32_t> sizes;
    uint64_t next = 0;
    for (uint32_t block : {1u, 4u, 5u, 16u, 17u, 255u}) {
        for (const Case& c : cases(bits)) {
            for (uint32_t at : {0u, block / 2, block - 1}) {
                std::vector<int32_t> first(block, 0), second(block, 0);
                first[at] = c.first;
                second[at] = c.second;
                frames.push_back(frame(next, bits, c.assignment, first, second));
                sizes.push_back(block);
                next += block;
                if (block == 1) break;
            }
        }
    }
    // STREAMINFO and the rest of the metadata from the fixture writer, for
    // a stream of these block sizes; then these frames instead of its own.
    fixtures::FlacSpec spec{.sampleRate = 44100, .channels = 2, .bitsPerSample = bits, .frames = next};
    spec.blockSizes = sizes;
    spec.signal = fixtures::SignalKind::Silence;
    const fixtures::FlacFile written = fixtures::writeFlac(path, spec);
    std::vector<uint8_t> bytes = fixtures::readFile(path);
    bytes.resize(written.audioOffset);
    for (const auto& f : frames) bytes.insert(bytes.end(), f.begin(), f.end());
    fixtures::writeFile(path, bytes);
}

}  // namespace differential
