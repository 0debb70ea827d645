// The bit writer the hand-written frames are made with: rice codes, single
// bits and the count of bits written, and the frame header's sample size
// codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "tests/fixtures/bit_writer.h"
#include "tests/fixtures/frame_header_codes.h"

namespace {

// The bits written, as '0' and '1', the last byte's padding left out.
std::string bitsOf(fixtures::BitWriter w) {
    const uint64_t count = w.bitCount();
    w.padToByte();
    std::string bits;
    for (uint64_t i = 0; i < count; ++i) bits += (w.bytes()[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return bits;
}

struct RiceCase {
    int32_t value;
    uint32_t parameter;
    uint32_t extraZeros;
    const char* bits;
};

TEST(BitWriter, RiceCodesFoldTheSignAndWriteUnaryThenLowBits) {
    const RiceCase cases[] = {
        {0, 0, 0, "1"},
        {3, 0, 0, "0000001"},     // folded 6
        {-1, 0, 0, "01"},         // folded 1
        {1, 2, 0, "110"},         // folded 2: unary 0, low bits 10
        {-3, 2, 0, "0101"},       // folded 5: unary 1, low bits 01
        {1, 2, 2, "00110"},       // two zeros more than the value needs
        {-65536, 14, 0, "0000000111111111111111"},  // folded 131071
    };
    for (const RiceCase& c : cases) {
        fixtures::BitWriter w;
        w.rice(c.value, c.parameter, c.extraZeros);
        EXPECT_EQ(bitsOf(w), c.bits) << c.value << " with parameter " << c.parameter;
    }
}

TEST(BitWriter, CountsBitsShortOfAByteAndKeepsThemUntilPadded) {
    fixtures::BitWriter w;
    w.putBit(1);
    w.put(0x5, 3);
    w.putBit(0);
    w.put(0x3, 2);
    EXPECT_EQ(w.bitCount(), 7u);
    EXPECT_TRUE(w.bytes().empty());
    w.padToByte();
    EXPECT_EQ(w.bitCount(), 8u);
    ASSERT_EQ(w.bytes().size(), 1u);
    EXPECT_EQ(w.bytes()[0], 0xD6);  // 1 101 0 11 and a zero
}

TEST(FrameHeaderCodes, SampleSizeCodeLeavesDepthsWithoutACodeToStreamInfo) {
    const std::pair<uint32_t, uint32_t> codes[] = {{8, 1}, {12, 2}, {16, 4}, {20, 5}, {24, 6},
                                                   {32, 7}, {4, 0}, {10, 0}, {17, 0}, {31, 0}};
    for (const auto& [bits, code] : codes) EXPECT_EQ(fixtures::sampleSizeCode(bits), code) << bits << " bits";
}

}  // namespace
