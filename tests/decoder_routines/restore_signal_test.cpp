// The AltiVec LPC restoration our libFLAC adds on PowerPC, followed by the
// scalar routine for whatever it leaves, as the decoder calls them, against
// the distribution's unchanged scalar routines on the same inputs.
#include <gtest/gtest.h>

#include <FLAC/ordinals.h>

#include <cstdint>
#include <random>
#include <vector>

#ifdef __ALTIVEC__

extern "C" {
// Here and below, data points just past the warm-up: the routines read the `order` samples before
// data[0] as history.
void FLAC__lpc_restore_signal(const FLAC__int32 residual[], uint32_t dataLen, const FLAC__int32 qlpCoeff[],
                              uint32_t order, int lpQuantization, FLAC__int32 data[]);
// The wide form sums the products in 64 bits, the plain one in 32.
void FLAC__lpc_restore_signal_wide(const FLAC__int32 residual[], uint32_t dataLen, const FLAC__int32 qlpCoeff[],
                                   uint32_t order, int lpQuantization, FLAC__int32 data[]);
// Returns how many samples it restored, counted from data[0]; the caller has to restore the rest.
uint32_t FLAC__lpc_restore_signal_altivec(const FLAC__int32 residual[], uint32_t dataLen, const FLAC__int32 qlpCoeff[],
                                          uint32_t order, int lpQuantization, FLAC__int32 data[], FLAC__bool wide);
void reference_lpc_restore_signal(const FLAC__int32 residual[], uint32_t dataLen, const FLAC__int32 qlpCoeff[],
                                  uint32_t order, int lpQuantization, FLAC__int32 data[]);
void reference_lpc_restore_signal_wide(const FLAC__int32 residual[], uint32_t dataLen, const FLAC__int32 qlpCoeff[],
                                       uint32_t order, int lpQuantization, FLAC__int32 data[]);
}

namespace {

struct Case {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    unsigned sampleBits;  // warm-up and the signal's scale: up to 2^(sampleBits-1)
    unsigned residualBits;
    unsigned lowOrder, highOrder;
    unsigned lowPrecision, highPrecision;  // coefficient bits, sign included
    // Picks the scalar pair to run and is handed to the vector routine as well.
    bool wide;
};

class RestoreSignal : public ::testing::TestWithParam<Case> {};

// Gives a signed value of `bits` bits: 5 bits give 0 to 31 less 16, so -16 to 15. 32 bits are
// taken whole, as shifting 1u by 32 is undefined. `bits` must be at least 1.
int32_t randomIn(std::mt19937& random, unsigned bits) {
    if (bits >= 32) return static_cast<int32_t>(random());
    return static_cast<int32_t>(random() % (1u << bits)) - (1 << (bits - 1));
}

// Each round restores one random signal twice, once by the reference routine alone and once by the
// vector routine with the scalar one finishing, and compares the whole buffers.
TEST_P(RestoreSignal, MatchesTheUnchangedScalarRoutine) {
    const Case& c = GetParam();
    // The seed depends on the case alone, so a failing round comes back on the next run:
    // SixteenBit starts from 16 * 131 + 1 * 7 + 0 = 2103.
    std::mt19937 random(c.sampleBits * 131u + c.lowOrder * 7u + c.wide);
    for (int round = 0; round < 3000; ++round) {
        // Both ends are included: HighOrders draws 13 + (0 to 19), so 13 to 32.
        const uint32_t order = c.lowOrder + random() % (c.highOrder - c.lowOrder + 1);
        const unsigned precision = c.lowPrecision + random() % (c.highPrecision - c.lowPrecision + 1);
        const int shift = static_cast<int>(random() % 16);
        // 0 to 599, so empty signals and ones shorter than a vector come up too.
        const uint32_t length = random() % 600;
        // Moves the samples by 0, 4, 8 or 12 bytes, the places an int32 can have within a 16-byte
        // vector.
        const uint32_t offset = random() % 4;  // the samples' alignment
        std::vector<FLAC__int32> coefficients(order);
        for (auto& q : coefficients) q = randomIn(random, precision);
        // Now and then the extremes the precision allows, all of one sign.
        if (random() % 8 == 0)
            for (auto& q : coefficients) q = -(1 << (precision - 1));
        std::vector<FLAC__int32> residual(length);
        for (auto& r : residual) r = randomIn(random, c.residualBits);
        // Now and then a spike that takes the samples out of a range and back.
        if (length > 0 && random() % 4 == 0) residual[random() % length] = randomIn(random, 32);
        // Laid out as `offset` unused zeros, `order` warm-up samples, then `length` samples to
        // restore.
        std::vector<FLAC__int32> expected(offset + order + length), actual;
        for (uint32_t i = 0; i < order; ++i) expected[offset + i] = randomIn(random, c.sampleBits);
        // Copied after the warm-up is filled in, so both restorations start from the same history.
        actual = expected;

        FLAC__int32* want = expected.data() + offset + order;
        if (c.wide)
            reference_lpc_restore_signal_wide(residual.data(), length, coefficients.data(), order, shift, want);
        else
            reference_lpc_restore_signal(residual.data(), length, coefficients.data(), order, shift, want);

        FLAC__int32* got = actual.data() + offset + order;
        const uint32_t done =
            FLAC__lpc_restore_signal_altivec(residual.data(), length, coefficients.data(), order, shift, got, c.wide);
        // Checked before the subtraction below: length - done is unsigned and would wrap if done
        // were larger.
        ASSERT_LE(done, length);
        if (c.wide)
            FLAC__lpc_restore_signal_wide(residual.data() + done, length - done, coefficients.data(), order, shift,
                                          got + done);
        else
            FLAC__lpc_restore_signal(residual.data() + done, length - done, coefficients.data(), order, shift,
                                     got + done);
        // Covers the offset and the warm-up too, so a changed value in front of the restored
        // samples also fails.
        ASSERT_EQ(actual, expected) << "round " << round << ": order " << order << ", precision " << precision
                                    << ", shift " << shift << ", " << length << " samples, " << done
                                    << " by the vector routine";
    }
}

// The ranges reach the small ends as well: precision 1 in AnySampleAnyOrder leaves only the
// coefficients -1 and 0.
INSTANTIATE_TEST_SUITE_P(
    Signals, RestoreSignal,
    ::testing::Values(Case{"SixteenBit", 16, 12, 1, 12, 10, 15, false},
                      Case{"SixteenBitWide", 17, 14, 1, 12, 12, 15, true},
                      Case{"NearSixteenBits", 16, 17, 1, 16, 12, 15, false},
                      Case{"TwentyFourBit", 24, 20, 1, 12, 12, 15, true},
                      Case{"NearTwentySixBits", 26, 26, 1, 16, 13, 15, true},
                      Case{"NarrowOnDeepSamples", 24, 24, 1, 16, 5, 15, false},
                      Case{"AnySampleAnyOrder", 32, 32, 1, 32, 1, 15, true},
                      Case{"HighOrders", 20, 20, 13, 32, 10, 15, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

#endif
