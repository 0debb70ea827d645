// FLAC__bitreader_read_rice_signed_block, as patched in our libFLAC, against
// the distribution's unchanged routine: the same bytes, delivered in the same
// pieces, give the same values, the same answer, and leave both readers at
// the same bit with the same CRC. As in a frame, the CRC starts and is
// taken at byte boundaries (elsewhere it covers bits of the reader's last,
// partly filled word that no read has delivered yet).
#include <gtest/gtest.h>

#include <FLAC/ordinals.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "tests/fixtures/bit_writer.h"

extern "C" {
struct FLAC__BitReader;
using ReadCallback = FLAC__bool (*)(FLAC__byte buffer[], size_t* bytes, void* clientData);
#define KESTREL_BITREADER_API(prefix)                                                                   \
    FLAC__BitReader* prefix##_new(void);                                                                \
    void prefix##_delete(FLAC__BitReader*);                                                             \
    FLAC__bool prefix##_init(FLAC__BitReader*, ReadCallback, void*);                                    \
    void prefix##_reset_read_crc16(FLAC__BitReader*, FLAC__uint16);                                      \
    FLAC__uint16 prefix##_get_read_crc16(FLAC__BitReader*);                                             \
    uint32_t prefix##_get_input_bits_unconsumed(const FLAC__BitReader*);                                \
    uint32_t prefix##_bits_left_for_byte_alignment(const FLAC__BitReader*);                             \
    FLAC__bool prefix##_read_raw_uint32(FLAC__BitReader*, FLAC__uint32*, uint32_t);                     \
    FLAC__bool prefix##_read_rice_signed_block(FLAC__BitReader*, int[], uint32_t, uint32_t);
KESTREL_BITREADER_API(FLAC__bitreader)
KESTREL_BITREADER_API(reference_bitreader)
}

namespace {

using fixtures::BitWriter;

// Hands out the stream in pieces of pseudo-random sizes, the same for both
// readers, so that codes meet the ends of words and of the reader's data.
struct Source {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
    std::mt19937 pieces;
    unsigned largestPiece;
    static FLAC__bool read(FLAC__byte buffer[], size_t* count, void* data) {
        auto* self = static_cast<Source*>(data);
        if (self->at >= self->bytes->size()) {
            *count = 0;
            return false;
        }
        size_t n = 1 + self->pieces() % self->largestPiece;
        n = std::min({n, *count, self->bytes->size() - self->at});
        std::memcpy(buffer, self->bytes->data() + self->at, n);
        self->at += n;
        *count = n;
        return true;
    }
};

struct Block {
    unsigned parameter;
    uint32_t count;
};

struct Case {
    const char* name;
    unsigned lowParameter, highParameter;  // each block's parameter, inclusive
    int magnitudeBits;                      // values up to about 2^(parameter + magnitudeBits)
    unsigned longUnaryPercent;              // codes given a unary part of 30 to 80 zeros more
    unsigned largestPiece;                  // the read callback's largest piece
};

class RiceBlock : public ::testing::TestWithParam<Case> {};

TEST_P(RiceBlock, MatchesTheUnchangedReader) {
    const Case& c = GetParam();
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed * 7919u + c.lowParameter);
        BitWriter writer;
        std::vector<unsigned> leads;
        std::vector<Block> blocks;
        for (int b = 0; b < 24; ++b) {
            while (writer.bitCount() % 8) writer.putBit(random() & 1);
            const unsigned lead = random() % 32;  // raw bits read before the block
            writer.put(random() & ((1ull << lead) - 1), lead);
            const Block block{c.lowParameter + random() % (c.highParameter - c.lowParameter + 1), 1 + random() % 300};
            const int bits = std::min(30, static_cast<int>(block.parameter) + c.magnitudeBits);
            for (uint32_t i = 0; i < block.count; ++i) {
                const int32_t value = static_cast<int32_t>(random() % (1u << bits)) - (1 << (bits - 1));
                const uint32_t extra = random() % 100 < c.longUnaryPercent ? 30 + random() % 50 : 0;
                writer.rice(value, block.parameter, extra);
            }
            leads.push_back(lead);
            blocks.push_back(block);
        }
        // Garbage after the last block: the last reads may run into it or past the end.
        for (int i = 0; i < 8; ++i) writer.put(random() & 0xff, 8);
        writer.padToByte();

        Source patchedSource{&writer.bytes(), 0, std::mt19937(seed), c.largestPiece};
        Source referenceSource{&writer.bytes(), 0, std::mt19937(seed), c.largestPiece};
        FLAC__BitReader* patched = FLAC__bitreader_new();
        FLAC__BitReader* reference = reference_bitreader_new();
        ASSERT_TRUE(FLAC__bitreader_init(patched, &Source::read, &patchedSource));
        ASSERT_TRUE(reference_bitreader_init(reference, &Source::read, &referenceSource));
        for (size_t b = 0; b < blocks.size(); ++b) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << ", block " << b << ", parameter "
                                              << blocks[b].parameter << ", " << blocks[b].count << " values");
            const uint32_t pad = FLAC__bitreader_bits_left_for_byte_alignment(patched);
            ASSERT_EQ(pad, reference_bitreader_bits_left_for_byte_alignment(reference));
            FLAC__uint32 patchedPad = 0, referencePad = 0;
            const FLAC__bool padRead = FLAC__bitreader_read_raw_uint32(patched, &patchedPad, pad);
            ASSERT_EQ(padRead, reference_bitreader_read_raw_uint32(reference, &referencePad, pad));
            ASSERT_EQ(patchedPad, referencePad);
            if (!padRead) break;
            if (b > 0) {
                ASSERT_EQ(FLAC__bitreader_get_read_crc16(patched), reference_bitreader_get_read_crc16(reference));
            }
            const auto seedCrc = static_cast<FLAC__uint16>(random());
            FLAC__bitreader_reset_read_crc16(patched, seedCrc);
            reference_bitreader_reset_read_crc16(reference, seedCrc);
            FLAC__uint32 patchedLead = 0, referenceLead = 0;
            const FLAC__bool leadRead = FLAC__bitreader_read_raw_uint32(patched, &patchedLead, leads[b]);
            ASSERT_EQ(leadRead, reference_bitreader_read_raw_uint32(reference, &referenceLead, leads[b]));
            ASSERT_EQ(patchedLead, referenceLead);
            if (!leadRead) break;
            // A block may be read with a parameter other than it was written
            // with, as a damaged stream would.
            const unsigned parameter = random() % 8 == 0 ? random() % 31 : blocks[b].parameter;
            std::vector<int> patchedValues(blocks[b].count, 0x5a5a5a5a), referenceValues(blocks[b].count, 0x5a5a5a5a);
            const FLAC__bool ok =
                FLAC__bitreader_read_rice_signed_block(patched, patchedValues.data(), blocks[b].count, parameter);
            ASSERT_EQ(ok, reference_bitreader_read_rice_signed_block(reference, referenceValues.data(), blocks[b].count,
                                                                      parameter));
            ASSERT_EQ(patchedValues, referenceValues);
            if (!ok) break;
            ASSERT_EQ(FLAC__bitreader_get_input_bits_unconsumed(patched),
                      reference_bitreader_get_input_bits_unconsumed(reference));
        }
        FLAC__bitreader_delete(patched);
        reference_bitreader_delete(reference);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, RiceBlock,
    ::testing::Values(Case{"ParameterZero", 0, 0, 3, 1, 4096}, Case{"ParameterZeroTinyReads", 0, 1, 2, 5, 3},
                      Case{"SmallParameters", 1, 6, 2, 0, 4096}, Case{"SixteenBitMusic", 4, 12, 3, 1, 4096},
                      Case{"TwentyFourBitMusic", 9, 18, 3, 1, 4096}, Case{"LargeParameters", 20, 30, 1, 0, 4096},
                      Case{"LongUnaryParts", 1, 14, 1, 20, 4096}, Case{"TinyReads", 1, 20, 3, 2, 3},
                      Case{"ParametersAtTheLimit", 24, 30, 2, 10, 17}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
