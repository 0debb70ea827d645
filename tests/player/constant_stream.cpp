/*
 * Builds a FLAC stream byte by byte and writes it to a file in one go. writeConstantStream puts
 * the marker and a STREAMINFO block in front, then appends what constantFrame gives for each index
 * from 0 up. Both state the same block size, rate, channel count and sample width, so a change in
 * one has to be made in the other.
 */
#include "tests/player/constant_stream.h"

#include <cstdio>

#include "tests/fixtures/bit_writer.h"
#include "tests/fixtures/metadata_blocks.h"

namespace player_test {

std::vector<uint8_t> constantFrame(uint64_t index) {
    fixtures::BitWriter header;
    header.put(0xFFF8, 16);  // sync, fixed block size
    header.put(0x7, 4);      // block size: 16 bits at the end of the header
    header.put(0xA, 4);      // 48 kHz
    header.put(0x1, 4);      // two independent channels
    header.put(0x4, 3);      // 16 bits per sample
    header.put(0, 1);
    // With a fixed block size the coded number is the frame's index, not its first sample.
    header.putCodedNumber(index);
    header.put(kConstantBlock - 1, 16);
    std::vector<uint8_t> frame = header.bytes();
    // The CRC-8 covers the header alone; the CRC-16 below also takes in this byte and both
    // subframes.
    frame.push_back(fixtures::crc8(frame.data(), frame.size()));
    // Both values wrap at 16 bits; index 2 gives 75 and 0x8016.
    const auto left = static_cast<uint16_t>(index * 37 + 1);
    const auto right = static_cast<uint16_t>(0x8000 + index * 11);
    for (const uint16_t value : {left, right}) {
        frame.push_back(0x00);  // CONSTANT subframe, no wasted bits
        frame.push_back(static_cast<uint8_t>(value >> 8));
        frame.push_back(static_cast<uint8_t>(value));
    }
    const uint16_t crc = fixtures::crc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    frame.push_back(static_cast<uint8_t>(crc));
    return frame;
}

bool writeConstantStream(const std::string& path, uint64_t frames, bool stateLength) {
    fixtures::StreamInfo info;
    info.minBlockSize = info.maxBlockSize = kConstantBlock;
    info.sampleRate = kConstantRate;
    info.channels = 2;
    info.bitsPerSample = 16;
    // A total of 0 means unknown in STREAMINFO.
    info.totalSamples = stateLength ? frames * kConstantBlock : 0;
    std::vector<uint8_t> bytes = {'f', 'L', 'a', 'C'};
    const auto block = fixtures::metadataBlock(fixtures::BlockType::StreamInfo, true, fixtures::streamInfoBody(info));
    bytes.insert(bytes.end(), block.begin(), block.end());
    for (uint64_t i = 0; i < frames; ++i) {
        const auto frame = constantFrame(i);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose is called first, so the file is closed even after a short write, and a failed flush
    // counts as failure.
    return std::fclose(out) == 0 && written;
}

}  // namespace player_test
