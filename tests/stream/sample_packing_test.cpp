// The packing of decoded samples into big-endian 16-bit stereo elements, on
// its own: scaling at every depth, mono duplication, channels past the
// second left out, the element's bytes in memory, and for deep streams the
// dither rule against the model in tests/fixtures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "stream/sample_packing.h"
#include "tests/fixtures/dither_model.h"

// The instantiations' prefix: the suite also runs over the one-by-one dither
// loop alone (tests/stream/CMakeLists.txt).
#ifndef KESTREL_PACKING_LOOP
#define KESTREL_PACKING_LOOP Cases
#endif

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
    // Deep channels whose dropped bits are all zero are shifted exactly.
    {"24 bits exact shift keeping the sign", 24, {{0x7FFF00, -0x800000, -256}, {0x123400, 256, 0}},
     {0x7F, 0xFF, 0x12, 0x34, 0x80, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x00}},
    {"32 bits exact", 32, {{INT32_MIN, 0x7FFF0000}, {0x12340000, -65536}},
     {0x80, 0x00, 0x12, 0x34, 0x7F, 0xFF, 0xFF, 0xFF}},
    {"17 bits exact", 17, {{-4, 0xFFFE}}, {0xFF, 0xFE, 0xFF, 0xFE, 0x7F, 0xFF, 0x7F, 0xFF}},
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
                c.bitsPerSample, 0, count);

    std::vector<uint8_t> bytes(count * 4);
    std::memcpy(bytes.data(), elements.data(), bytes.size());
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(elements[count], 0xA5A5A5A5u) << "wrote past the frame";
}

INSTANTIATE_TEST_SUITE_P(KESTREL_PACKING_LOOP, SamplePacking, testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Long frames run the vectorised loops, their remainders and, from
// unaligned starts and sample numbers that are not multiples of eight,
// their alignment handling: every element must match the model (for deep
// streams) or the single-sample shift. Depths 32, 24, 20, 16 and 12 take
// every scaling; a silent channel beside a loud one keeps the exact shift.
// The FrameBuffer's place may differ from the sample arrays' (a frame after
// a gap's silence, or after a trimmed one), and a frame may lose bits in
// its last sample alone, which still dithers the channel.
struct LongCase {
    uint32_t bitsPerSample;
    uint32_t channels;
    uint32_t offset;       // elements from the start of the arrays
    uint64_t firstSample;  // the frame's first sample number
    bool silentRight = false;
    uint32_t elementsAhead = 0;  // the FrameBuffer's offset minus the sample arrays'
    bool onlyLastLosesBits = false;
};

std::vector<LongCase> longCases() {
    std::vector<LongCase> cases;
    for (uint32_t bits : {32u, 24u, 20u, 16u, 12u})
        for (uint32_t channels : {1u, 2u})
            for (uint32_t offset : {0u, 1u, 3u}) cases.push_back({bits, channels, offset, offset * 1000003ull});
    // Aligned arrays with a frame that does not begin a group of eight.
    for (uint64_t first : {1u, 2u, 3u, 4u, 5u, 6u, 7u}) cases.push_back({24, 2, 0, first});
    cases.push_back({20, 1, 0, 6});
    cases.push_back({24, 2, 0, 0xFFFFFFFDull, true});   // across the 32-bit wrap of the sample number
    cases.push_back({20, 2, 2, (1ull << 33) + 5, true});
    // The FrameBuffer aligned where the arrays are not, and the other way.
    for (uint32_t ahead : {1u, 2u, 3u}) {
        cases.push_back({24, 2, 0, 8, false, ahead});
        cases.push_back({24, 1, 0, 4096, false, ahead});
        cases.push_back({20, 2, 4 - ahead, 12288, false, ahead});
    }
    cases.push_back({24, 2, 1, 0, false, 3});
    cases.push_back({32, 2, 2, 16, false, 2});
    for (uint32_t bits : {24u, 17u, 32u}) cases.push_back({bits, 2, 0, 40960, false, 0, true});
    return cases;
}

class SamplePackingLong : public testing::TestWithParam<LongCase> {};

TEST_P(SamplePackingLong, EveryElementOfALongFrame) {
    const LongCase& c = GetParam();
    constexpr uint32_t kCount = 4099;
    const uint32_t dropped = c.bitsPerSample > 16 ? c.bitsPerSample - 16 : 0;
    std::vector<int32_t> left(kCount + c.offset), right(kCount + c.offset);
    for (uint32_t i = 0; i < kCount + c.offset; ++i) {
        left[i] = static_cast<int32_t>(i * 2654435761u) >> (32 - c.bitsPerSample);
        right[i] = c.silentRight ? 0 : -left[i] / 3;
        if (c.onlyLastLosesBits && i + 1 < kCount + c.offset) {
            left[i] = static_cast<int32_t>(static_cast<uint32_t>(left[i]) >> dropped << dropped);
            right[i] = static_cast<int32_t>(static_cast<uint32_t>(right[i]) >> dropped << dropped);
        }
    }
    if (c.onlyLastLosesBits) left.back() = right.back() = 1;
    left[c.offset] = static_cast<int32_t>((1u << (c.bitsPerSample - 1)) - 1);  // full scale must not wrap
    if (c.onlyLastLosesBits) left[c.offset] = left[c.offset] >> dropped << dropped;
    const int32_t* channels[] = {left.data() + c.offset, right.data() + c.offset};
    const uint32_t at = c.offset + c.elementsAhead;
    std::vector<uint32_t> elements(kCount + at + 1, 0xA5A5A5A5u);
    packSamples(elements.data() + at, channels, c.channels, c.bitsPerSample, c.firstSample, kCount);

    std::vector<std::vector<int32_t>> samples(c.channels);
    for (uint32_t ch = 0; ch < c.channels; ++ch) samples[ch].assign(channels[ch], channels[ch] + kCount);
    const std::vector<uint8_t> expected =
        fixtures::reducedPcm(samples, c.bitsPerSample, {{c.firstSample, kCount}}, c.firstSample);
    std::vector<uint8_t> bytes(kCount * 4);
    std::memcpy(bytes.data(), elements.data() + at, bytes.size());
    for (uint32_t i = 0; i < kCount * 4; ++i) ASSERT_EQ(bytes[i], expected[i]) << "byte " << i;
    if (c.bitsPerSample >= 16 && !c.onlyLastLosesBits) {
        EXPECT_EQ(bytes[0], 0x7F) << "full scale";
        EXPECT_EQ(bytes[1], 0xFF) << "full scale";
    }
    if (c.onlyLastLosesBits) {
        // Dithered, the exact samples before the last one move by a step here
        // and there; shifted exactly, none would.
        uint32_t moved = 0;
        for (uint32_t i = 0; i + 1 < kCount; ++i)
            moved += static_cast<int16_t>(bytes[4 * i] << 8 | bytes[4 * i + 1]) != left[c.offset + i] >> dropped;
        EXPECT_GT(moved, kCount / 8) << "the channel was shifted exactly";
    }
    EXPECT_EQ(elements[at + kCount], 0xA5A5A5A5u) << "wrote past the frame";
    for (uint32_t i = 0; i < at; ++i) {
        EXPECT_EQ(elements[i], 0xA5A5A5A5u) << "wrote before the frame";
    }
}

INSTANTIATE_TEST_SUITE_P(KESTREL_PACKING_LOOP, SamplePackingLong, testing::ValuesIn(longCases()), [](const auto& info) {
    return std::to_string(info.param.bitsPerSample) + "bits_" + std::to_string(info.param.channels) + "ch_offset" +
           std::to_string(info.param.offset) + "_from" + std::to_string(info.param.firstSample) +
           (info.param.silentRight ? "_silent_right" : "") +
           (info.param.elementsAhead != 0 ? "_elements_ahead" + std::to_string(info.param.elementsAhead) : "") +
           (info.param.onlyLastLosesBits ? "_only_last_loses_bits" : "");
});

}  // namespace
