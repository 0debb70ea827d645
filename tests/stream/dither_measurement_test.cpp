// The dither's generator, measured the way one would look for structure in
// it: 24-bit stereo samples of value 1, every one dithered, packed frame by
// frame as the image packs them; of each channel's error the averaged
// spectrum (no line above the noise floor), the autocorrelation over lags 1
// to 20,000 (none beyond the noise) and the mean (no bias). A hash that
// mixes too little shows lines and lags here; flooring two uniform bytes
// with a whole-number offset shows a mean error of 1/512 of a step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "stream/sample_packing.h"
#include "tests/support/unit_circle.h"

namespace {

using Complex = std::complex<double>;

constexpr size_t kSegment = 65536;  // the spectrum's length
constexpr size_t kLags = 20000;

// An in-place radix-2 transform of one length. The butterflies multiply by
// hand: std::complex's product calls a library routine that checks for
// infinities.
class Fourier {
public:
    explicit Fourier(size_t n) : n_(n), twiddle_(n / 2), reversed_(n) {
        for (size_t k = 0; k < n / 2; ++k) twiddle_[k] = kt::unitCircle(-2 * M_PI * static_cast<double>(k) / n);
        unsigned bits = 0;
        while ((size_t{1} << bits) < n) ++bits;
        for (size_t i = 0; i < n; ++i) {
            size_t r = 0;
            for (unsigned b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
            reversed_[i] = r;
        }
    }
    void transform(std::vector<Complex>& a, bool inverse) const {
        for (size_t i = 0; i < n_; ++i)
            if (i < reversed_[i]) std::swap(a[i], a[reversed_[i]]);
        const double sign = inverse ? -1 : 1;
        for (size_t length = 2; length <= n_; length *= 2) {
            const size_t stride = n_ / length;
            for (size_t start = 0; start < n_; start += length)
                for (size_t j = 0; j < length / 2; ++j) {
                    const double wr = twiddle_[j * stride].real(), wi = sign * twiddle_[j * stride].imag();
                    Complex& u = a[start + j];
                    Complex& v = a[start + j + length / 2];
                    const double vr = v.real() * wr - v.imag() * wi, vi = v.real() * wi + v.imag() * wr;
                    v = {u.real() - vr, u.imag() - vi};
                    u = {u.real() + vr, u.imag() + vi};
                }
        }
    }

private:
    size_t n_;
    std::vector<Complex> twiddle_;
    std::vector<size_t> reversed_;
};

struct Findings {
    double strongestLine;  // z of the highest bin of the averaged spectrum
    size_t lineBin;
    double strongestLag;  // |autocorrelation| in standard deviations
    size_t lag;
    double biasStandardErrors;
};

// The measurement of two channels' errors. The spectrum is the mean of the
// periodograms of 2^16-sample segments; a bin's z is its excess over the
// mean bin in standard deviations of an average of that many periodograms
// of white noise. The autocorrelation comes from the same segments'
// transforms, zero-padded so that lags do not wrap: each lag counts the
// pairs within a segment, and its standard deviation for white noise is
// one over the square root of their number. The two channels share each
// transform as its real and imaginary parts.
std::vector<Findings> measure(const std::vector<std::vector<double>>& error) {
    const size_t length = error[0].size();
    const size_t segments = length / kSegment;
    const size_t padded = 2 * kSegment;
    double mean[2] = {}, variance[2] = {};
    for (size_t c = 0; c < 2; ++c) {
        for (double e : error[c]) mean[c] += e;
        mean[c] /= static_cast<double>(length);
        for (double e : error[c]) variance[c] += (e - mean[c]) * (e - mean[c]);
        variance[c] /= static_cast<double>(length);
    }

    static const Fourier fourier(padded);
    std::vector<double> spectrum[2], correlation[2];
    for (size_t c = 0; c < 2; ++c) spectrum[c].assign(kSegment / 2, 0), correlation[c].assign(kLags + 1, 0);
    std::vector<Complex> a(padded), powers(padded);
    for (size_t s = 0; s < segments; ++s) {
        std::fill(a.begin(), a.end(), Complex{});
        for (size_t i = 0; i < kSegment; ++i)
            a[i] = {error[0][s * kSegment + i] - mean[0], error[1][s * kSegment + i] - mean[1]};
        fourier.transform(a, false);
        for (size_t k = 0; k < padded; ++k) {
            const Complex mirror = std::conj(a[(padded - k) % padded]);
            const double first = std::norm(a[k] + mirror) / 4, second = std::norm(a[k] - mirror) / 4;
            powers[k] = {first, second};
            if (k % 2 == 0 && k / 2 < kSegment / 2) spectrum[0][k / 2] += first, spectrum[1][k / 2] += second;
        }
        fourier.transform(powers, true);
        for (size_t lag = 0; lag <= kLags; ++lag) {
            correlation[0][lag] += powers[lag].real() / static_cast<double>(padded);
            correlation[1][lag] += powers[lag].imag() / static_cast<double>(padded);
        }
    }

    std::vector<Findings> findings(2);
    for (size_t c = 0; c < 2; ++c) {
        Findings& f = findings[c];
        double floor = 0;
        for (size_t k = 1; k < kSegment / 2; ++k) floor += spectrum[c][k];
        floor /= static_cast<double>(kSegment / 2 - 1);
        f.strongestLine = -1e9;
        for (size_t k = 1; k < kSegment / 2; ++k) {
            const double z = (spectrum[c][k] / floor - 1) * std::sqrt(static_cast<double>(segments));
            if (z > f.strongestLine) f.strongestLine = z, f.lineBin = k;
        }
        const double power = correlation[c][0] / static_cast<double>(segments * kSegment);
        for (size_t lag = 1; lag <= kLags; ++lag) {
            const double pairs = static_cast<double>(segments * (kSegment - lag));
            const double sigmas = std::abs(correlation[c][lag] / pairs / power) * std::sqrt(pairs);
            if (sigmas > f.strongestLag) f.strongestLag = sigmas, f.lag = lag;
        }
        f.biasStandardErrors = mean[c] / std::sqrt(variance[c] / static_cast<double>(length));
    }
    return findings;
}

// The plug-in's 16-bit output for `instants` samples of value 1 in both
// channels of a 24-bit stream, in frames of 4096 from sample 0, as errors
// against the exact value 1/256 of a step.
std::vector<std::vector<double>> errorsOfValueOne(size_t instants) {
    constexpr uint32_t kBlock = 4096;
    alignas(16) static int32_t ones[kBlock];
    std::fill(std::begin(ones), std::end(ones), 1);
    alignas(16) static uint32_t elements[kBlock];
    const int32_t* channels[] = {ones, ones};
    std::vector<std::vector<double>> error(2, std::vector<double>(instants));
    for (size_t first = 0; first < instants; first += kBlock) {
        packSamples(elements, channels, 2, 24, first, kBlock);
        const auto* bytes = reinterpret_cast<const uint8_t*>(elements);
        for (size_t i = 0; i < kBlock; ++i)
            for (size_t c = 0; c < 2; ++c) {
                const auto value = static_cast<int16_t>(bytes[4 * i + 2 * c] << 8 | bytes[4 * i + 2 * c + 1]);
                error[c][first + i] = value - 1.0 / 256;
            }
    }
    return error;
}

// 2^23 samples (190 s at 44.1 kHz). The limits lie above what an ideal
// source gives over this many bins and lags (z about 5, 4 to 4.5 sigma).
TEST(DitherMeasurement, NoLineLagOrBiasInEitherChannel) {
    constexpr size_t kInstants = size_t{1} << 23;
    const std::vector<Findings> findings = measure(errorsOfValueOne(kInstants));
    for (size_t c = 0; c < 2; ++c) {
        const Findings& f = findings[c];
        EXPECT_LE(f.strongestLine, 6.0) << "channel " << c << ": a line in bin " << f.lineBin << " of 65536";
        EXPECT_LE(f.strongestLag, 6.0) << "channel " << c << ": correlation at lag " << f.lag;
        EXPECT_LE(std::abs(f.biasStandardErrors), 4.0) << "channel " << c << ": a mean error";
    }
}

}  // namespace
