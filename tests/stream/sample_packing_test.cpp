// The packing of decoded samples into big-endian 16-bit stereo elements, on
// its own: scaling at every depth, mono duplication, channels past the
// second left out, and the element's bytes in memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "stream/sample_packing.h"

namespace {

struct PackCase {
    const char* name;
    uint32_t bitsPerSample;
    std::vector<std::vector<int32_t>> channels;
    std::vector<uint8_t> bytes;  // the elements as they lie in memory
};

void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

const PackCase kCases[] = {
    {"stereo 16 bits", 16, {{-2, 32767, -32768}, {1, -1, 0}},
     {0xFF, 0xFE, 0x00, 0x01, 0x7F, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00}},
    {"mono fills both halves", 16, {{-2, 0x1234}}, {0xFF, 0xFE, 0xFF, 0xFE, 0x12, 0x34, 0x12, 0x34}},
    {"third channel left out", 16, {{1}, {2}, {3}}, {0x00, 0x01, 0x00, 0x02}},
    {"eight channels take 0 and 1", 16, {{-1}, {5}, {9}, {9}, {9}, {9}, {9}, {9}},
     {0xFF, 0xFF, 0x00, 0x05}},
    {"24 bits shift right keeping the sign", 24, {{0x7FFFFF, -0x800000, -1}, {0x123456, 1, 0xFF}},
     {0x7F, 0xFF, 0x12, 0x34, 0x80, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}},
    {"32 bits", 32, {{INT32_MIN, INT32_MAX}, {0x12345678, -65536}},
     {0x80, 0x00, 0x12, 0x34, 0x7F, 0xFF, 0xFF, 0xFF}},
    {"17 bits", 17, {{-3, 0xFFFF}}, {0xFF, 0xFE, 0xFF, 0xFE, 0x7F, 0xFF, 0x7F, 0xFF}},
    {"15 bits shift left", 15, {{-1, 0x3FFF}, {-0x4000, 1}},
     {0xFF, 0xFE, 0x80, 0x00, 0x7F, 0xFE, 0x00, 0x02}},
    {"8 bits", 8, {{-128, 127}, {1, -1}}, {0x80, 0x00, 0x01, 0x00, 0x7F, 0x00, 0xFF, 0x00}},
    {"4 bits", 4, {{-8, 7}}, {0x80, 0x00, 0x80, 0x00, 0x70, 0x00, 0x70, 0x00}},
};

class SamplePacking : public testing::TestWithParam<PackCase> {};

TEST_P(SamplePacking, GivesBigEndianElements) {
    const PackCase& c = GetParam();
    std::vector<const int32_t*> pointers;
    for (const auto& channel : c.channels) pointers.push_back(channel.data());
    const uint32_t count = static_cast<uint32_t>(c.channels[0].size());
    std::vector<uint32_t> elements(count + 1, 0xA5A5A5A5u);  // one guard element

    packSamples(elements.data(), pointers.data(), static_cast<uint32_t>(pointers.size()),
                c.bitsPerSample, count);

    std::vector<uint8_t> bytes(count * 4);
    std::memcpy(bytes.data(), elements.data(), bytes.size());
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(elements[count], 0xA5A5A5A5u) << "wrote past the frame";
}

INSTANTIATE_TEST_SUITE_P(Cases, SamplePacking, testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Long frames run the vectorised loops, their remainders and, from
// unaligned starts, their alignment handling: every element must match the
// single-sample rule. Depths 24, 16 and 12 take the three scalings.
struct LongCase {
    uint32_t bitsPerSample;
    uint32_t channels;
    uint32_t offset;  // elements from the start of the arrays
};

std::vector<LongCase> longCases() {
    std::vector<LongCase> cases;
    for (uint32_t bits : {24u, 16u, 12u})
        for (uint32_t channels : {1u, 2u})
            for (uint32_t offset : {0u, 1u, 3u}) cases.push_back({bits, channels, offset});
    return cases;
}

int16_t expected(int32_t sample, uint32_t bits) {
    if (bits > 16) return static_cast<int16_t>(sample >> (bits - 16));
    return static_cast<int16_t>(static_cast<uint32_t>(sample) << (16 - bits));
}

class SamplePackingLong : public testing::TestWithParam<LongCase> {};

TEST_P(SamplePackingLong, EveryElementOfALongFrame) {
    const LongCase& c = GetParam();
    constexpr uint32_t kCount = 4099;
    std::vector<int32_t> left(kCount + c.offset), right(kCount + c.offset);
    for (uint32_t i = 0; i < kCount + c.offset; ++i) {
        left[i] = static_cast<int32_t>(i * 2654435761u) >> (32 - c.bitsPerSample);
        right[i] = -left[i] / 3;
    }
    const int32_t* channels[] = {left.data() + c.offset, right.data() + c.offset};
    std::vector<uint32_t> elements(kCount + c.offset + 1, 0xA5A5A5A5u);
    packSamples(elements.data() + c.offset, channels, c.channels, c.bitsPerSample, kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&elements[c.offset + i]);
        const int16_t high = static_cast<int16_t>((b[0] << 8) | b[1]);
        const int16_t low = static_cast<int16_t>((b[2] << 8) | b[3]);
        ASSERT_EQ(high, expected(channels[0][i], c.bitsPerSample)) << i;
        ASSERT_EQ(low, expected(channels[c.channels - 1][i], c.bitsPerSample)) << i;
    }
    EXPECT_EQ(elements[c.offset + kCount], 0xA5A5A5A5u) << "wrote past the frame";
    for (uint32_t i = 0; i < c.offset; ++i) {
        EXPECT_EQ(elements[i], 0xA5A5A5A5u) << "wrote before the frame";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SamplePackingLong, testing::ValuesIn(longCases()), [](const auto& info) {
    return std::to_string(info.param.bitsPerSample) + "bits_" + std::to_string(info.param.channels) + "ch_offset" +
           std::to_string(info.param.offset);
});

}  // namespace
