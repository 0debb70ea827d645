// The compiler's helpers for conversions between 64-bit integers and
// floating point, which 32-bit PowerPC code calls: its floating-point unit
// converts 32-bit words only. libgcc's own copies are position-independent
// (they reach their constants through a .got2 table and call each other
// through the procedure linkage table), relocations the platform's loader
// does not know. These are compiled like the rest of the image and give
// libgcc's results bit for bit: the same arithmetic in the same order, in
// 32-bit halves that the processor converts itself.
#include <cstdint>

#ifndef KESTREL_HOST_C_LIBRARY

namespace {

constexpr double kWord = 4294967296.0;        // 2^32
constexpr double kInverseWord = 1.0 / kWord;  // 2^-32, exactly
constexpr int kDoubleDigits = 53;             // a double's significand bits

}  // namespace

extern "C" {

// double to unsigned 64 bits, truncating. Scaling by 2^-32 only moves the
// binary point, so the high word is the truncated quotient; what remains
// after taking it away again is the low word.
uint64_t __fixunsdfdi(double a) {
    const auto high = static_cast<uint32_t>(a * kInverseWord);
    const auto low = static_cast<uint32_t>(a - static_cast<double>(high) * kWord);
    return (uint64_t{high} << 32) | low;
}

// double to signed 64 bits, truncating towards zero.
int64_t __fixdfdi(double a) {
    if (a < 0) return static_cast<int64_t>(-__fixunsdfdi(-a));
    return static_cast<int64_t>(__fixunsdfdi(a));
}

// Unsigned 64 bits to double: the high word scaled is exact, so adding the
// low word rounds once.
double __floatundidf(uint64_t u) {
    double d = static_cast<uint32_t>(u >> 32);
    d *= kWord;
    d += static_cast<uint32_t>(u);
    return d;
}

// Signed 64 bits to float, through a double. A value wider than a double's
// significand would be rounded twice (to double, then to float): the bits
// that the first rounding drops are folded into one sticky bit, just above
// them and far below float's rounding position, so that the rounding to
// float still sees that they were there.
float __floatdisf(int64_t u) {
    constexpr int64_t exact = int64_t{1} << kDoubleDigits;
    constexpr uint64_t sticky = uint64_t{1} << (64 - kDoubleDigits);
    if (!(-exact < u && u < exact) && (static_cast<uint64_t>(u) & (sticky - 1)) != 0) {
        u = static_cast<int64_t>((static_cast<uint64_t>(u) & ~(sticky - 1)) | sticky);
    }
    double f = static_cast<int32_t>(u >> 32);
    f *= kWord;
    f += static_cast<uint32_t>(u);
    return static_cast<float>(f);
}

}  // extern "C"

#endif
