#include "frame_writer.h"

#include <algorithm>

#include "tests/fixtures/metadata_blocks.h"

namespace decoder_test {

void BitWriter::putBit(unsigned bit) {
    if (used_ % 8 == 0) bytes_.push_back(0);
    if (bit) bytes_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
    ++used_;
}

void BitWriter::put(uint64_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) putBit((value >> i) & 1);
}

void BitWriter::rice(int32_t value, unsigned parameter, uint32_t extraZeros) {
    const uint32_t folded = value < 0 ? ~(static_cast<uint32_t>(value) << 1) : static_cast<uint32_t>(value) << 1;
    const uint64_t msbs = (folded >> parameter) + extraZeros;
    for (uint64_t i = 0; i < msbs; ++i) putBit(0);
    putBit(1);
    put(folded & ((uint64_t(1) << parameter) - 1), parameter);
}

void BitWriter::alignToByte() {
    while (used_ % 8) putBit(0);
}

namespace {

uint8_t crc8(const uint8_t* data, size_t size) {
    unsigned crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80) ? ((crc << 1) ^ 0x07) & 0xff : (crc << 1) & 0xff;
    }
    return static_cast<uint8_t>(crc);
}

uint16_t crc16(const uint8_t* data, size_t size) {
    unsigned crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= unsigned(data[i]) << 8;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x8005) & 0xffff : (crc << 1) & 0xffff;
    }
    return static_cast<uint16_t>(crc);
}

unsigned sampleSizeCode(uint32_t bits) {
    switch (bits) {
        case 8: return 1;
        case 12: return 2;
        case 16: return 4;
        case 20: return 5;
        case 24: return 6;
        default: return 7;  // 32
    }
}

unsigned channelCount(const Frame& frame) {
    return frame.coding == Coding::Independent ? static_cast<unsigned>(frame.subframes.size()) : 2;
}

// The side channel carries one bit more.
unsigned subframeBits(const Frame& frame, size_t channel) {
    const bool side = (frame.coding == Coding::LeftSide && channel == 1) ||
                      (frame.coding == Coding::RightSide && channel == 0) ||
                      (frame.coding == Coding::MidSide && channel == 1);
    return frame.bitsPerSample + (side ? 1 : 0);
}

void writeResidual(BitWriter& w, const Subframe& s) {
    w.put(0, 2);  // rice, 4-bit parameters
    w.put(0, 4);  // partition order 0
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
    const unsigned coding = frame.coding == Coding::Independent ? channelCount(frame) - 1 : unsigned(frame.coding);
    w.put(coding, 4);
    w.put(sampleSizeCode(frame.bitsPerSample), 3);
    w.put(0, 1);
    w.put(frame.frameNumber, 8);
    w.put(frame.blockSize - 1, 16);
    w.put(crc8(w.bytes().data(), w.bytes().size()), 8);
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
    w.alignToByte();
    const uint16_t crc = crc16(w.bytes().data(), w.bytes().size());
    w.put(crc, 16);
    return w.bytes();
}

}  // namespace

std::vector<uint8_t> flacStream(const std::vector<Frame>& frames) {
    fixtures::StreamInfo info;
    uint32_t largest = 16;
    uint64_t total = 0;
    for (const Frame& f : frames) {
        largest = std::max(largest, f.blockSize);
        total += f.blockSize;
    }
    info.minBlockSize = largest;
    info.maxBlockSize = largest;
    info.sampleRate = 44100;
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
