// The image's 64-bit conversion helpers give libgcc's results bit for bit:
// each is called beside libgcc's own member of the same name (renamed, see
// CMakeLists.txt) on the edge values of its conversion.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

extern "C" {
int64_t __fixdfdi(double);
uint64_t __fixunsdfdi(double);
float __floatdisf(int64_t);
double __floatundidf(uint64_t);
int64_t libgcc_fixdfdi(double);
uint64_t libgcc_fixunsdfdi(double);
float libgcc_floatdisf(int64_t);
double libgcc_floatundidf(uint64_t);
}

namespace {

using Limits = std::numeric_limits<double>;

std::string hex(uint64_t bits) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(bits));
    return text;
}

// Doubles: zeros, subnormals, each power of two with its neighbours on
// both sides, the ends of the 64-bit ranges, halves (truncation must not
// round them), infinities and NaNs; each with both signs.
std::vector<double> doubleEdges() {
    std::vector<double> magnitudes = {0.0,
                                      Limits::denorm_min(),
                                      Limits::min() - Limits::denorm_min(),
                                      Limits::min(),
                                      0.5,
                                      1.5,
                                      2.5,
                                      4503599627370495.5,  // 2^52 - 0.5
                                      4294967295.5,        // 2^32 - 0.5
                                      2147483647.5,        // 2^31 - 0.5
                                      std::ldexp(1.0, 64) - 1.0,  // 2^64 - 1, as near as a double comes
                                      Limits::max(),
                                      Limits::infinity(),
                                      Limits::quiet_NaN(),
                                      Limits::signaling_NaN()};
    for (int exponent = Limits::min_exponent - Limits::digits; exponent < Limits::max_exponent; ++exponent) {
        const double power = std::ldexp(1.0, exponent);
        magnitudes.insert(magnitudes.end(), {power, std::nextafter(power, 0.0), std::nextafter(power, Limits::infinity())});
    }
    std::vector<double> values;
    for (double magnitude : magnitudes) values.insert(values.end(), {magnitude, -magnitude});
    return values;
}

// 64-bit words: each power of two and its neighbours, the ends of both
// ranges, and the ties of rounding to float and to double (exactly halfway
// between two neighbours, scaled to every position) with a low bit more or
// less, which decides them.
std::vector<uint64_t> wordEdges() {
    std::vector<uint64_t> words = {0, 1, std::numeric_limits<uint64_t>::max(),
                                   uint64_t{std::numeric_limits<int64_t>::max()},
                                   uint64_t{1} << 63};
    for (int bit = 0; bit < 64; ++bit) {
        const uint64_t power = uint64_t{1} << bit;
        words.insert(words.end(), {power, power - 1, power + 1});
    }
    for (const int digits : {std::numeric_limits<float>::digits, Limits::digits}) {
        // Halfway between 2^digits and its next neighbour up (tie to even,
        // down), and between that neighbour and the next (tie to even, up).
        for (const uint64_t tie : {(uint64_t{1} << digits) + 1, (uint64_t{1} << digits) + 3}) {
            for (int shift = 0; digits + 1 + shift <= 64; ++shift) {
                const uint64_t scaled = tie << shift;
                words.insert(words.end(), {scaled, scaled - 1, scaled + 1});
            }
        }
    }
    std::vector<uint64_t> values;
    for (uint64_t word : words) values.insert(values.end(), {word, 0 - word});
    return values;
}

TEST(LibgccConversions, DoubleToSigned64MatchesLibgcc) {
    for (double value : doubleEdges()) {
        EXPECT_EQ(__fixdfdi(value), libgcc_fixdfdi(value)) << value << " (" << hex(std::bit_cast<uint64_t>(value)) << ")";
    }
}

TEST(LibgccConversions, DoubleToUnsigned64MatchesLibgcc) {
    for (double value : doubleEdges()) {
        EXPECT_EQ(__fixunsdfdi(value), libgcc_fixunsdfdi(value))
            << value << " (" << hex(std::bit_cast<uint64_t>(value)) << ")";
    }
}

TEST(LibgccConversions, Signed64ToFloatMatchesLibgcc) {
    for (uint64_t word : wordEdges()) {
        const auto value = static_cast<int64_t>(word);
        EXPECT_EQ(std::bit_cast<uint32_t>(__floatdisf(value)), std::bit_cast<uint32_t>(libgcc_floatdisf(value)))
            << value << " (" << hex(word) << ")";
    }
}

TEST(LibgccConversions, Unsigned64ToDoubleMatchesLibgcc) {
    for (uint64_t word : wordEdges()) {
        EXPECT_EQ(std::bit_cast<uint64_t>(__floatundidf(word)), std::bit_cast<uint64_t>(libgcc_floatundidf(word)))
            << word << " (" << hex(word) << ")";
    }
}

// The values are the conversions' own: a few exact answers, so that the
// comparisons above do not pass on a reference that went astray.
TEST(LibgccConversions, KnownAnswers) {
    EXPECT_EQ(__fixdfdi(-std::ldexp(1.0, 63)), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(__fixdfdi(-2.75), -2);
    EXPECT_EQ(__fixunsdfdi(std::ldexp(1.0, 64) - 2048.0), std::numeric_limits<uint64_t>::max() - 2047);
    EXPECT_EQ(__floatundidf(std::numeric_limits<uint64_t>::max()), std::ldexp(1.0, 64));
    EXPECT_EQ(__floatundidf((uint64_t{1} << 53) + 1), std::ldexp(1.0, 53));
    // Halfway between two floats by the top bits, but a low bit beyond a
    // double's precision makes it round up.
    EXPECT_EQ(__floatdisf(static_cast<int64_t>(((uint64_t{1} << 24) + 1) << 38) + 1),
              std::ldexp(static_cast<float>((1 << 24) + 2), 38));
    EXPECT_EQ(__floatdisf(std::numeric_limits<int64_t>::min()), -std::ldexp(1.0f, 63));
}

}  // namespace
