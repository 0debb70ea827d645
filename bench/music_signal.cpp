/*
 * Synthesises the signal one sample instant at a time. next() runs a frame counter that starts
 * notes at fixed intervals, advances both voices, mixes them per channel and adds noise before
 * rounding to integers. Oscillator, envelope, note and noise state all persist between calls, so
 * asking for 100 frames twice yields the same samples as asking for 200 once.
 */
#include "bench/music_signal.h"

#include <algorithm>
#include <cmath>

namespace bench {

namespace {
// A pentatonic scale over two octaves, in semitones above the base note.
constexpr int kScale[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
constexpr double kPi = 3.14159265358979323846;
}  // namespace

MusicSignal::MusicSignal(const SignalFormat& format)
    : format_(format),
      noteLength_(format.sampleRate * 3 / 8),
      fullScale_(std::ldexp(1.0, static_cast<int>(format.bitsPerSample) - 1) - 1),
      // A noise floor about 80 dB below full scale, at any depth.
      noiseLevel_(std::ldexp(1.0, static_cast<int>(format.bitsPerSample) - 1) * 1e-4) {}

// An xorshift step: the state starts non-zero and each shift-and-xor is reversible, so it never
// sticks at zero.
uint32_t MusicSignal::random() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return rng_;
}

double MusicSignal::noise() {
    // Triangular noise: the sum of two uniform values in [-0.5, 0.5).
    const double a = random() / 4294967296.0 - 0.5;
    const double b = random() / 4294967296.0 - 0.5;
    return (a + b) * noiseLevel_;
}

void MusicSignal::startNote(Voice& voice, double frequency, double level) {
    for (int k = 0; k < 4; ++k) {
        const double w = 2 * kPi * frequency * (k + 1) / format_.sampleRate;
        Partial& p = voice.partials[k];
        p.stepC = std::cos(w);
        p.stepS = std::sin(w);
        // Keep the phase running across notes: no click at the boundary
        // beyond the new pitch, as an instrument would sound.
        const double norm = std::hypot(p.c, p.s);
        // Only a voice's first note finds a zero vector, and starts at angle 0. Later notes
        // rescale to length 1, which also removes rounding drift.
        if (norm == 0) {
            p.c = 1;
            p.s = 0;
        } else {
            p.c /= norm;
            p.s /= norm;
        }
    }
    voice.envelope = 1;
    // The envelope falls by a factor of e^-3 per second, so a melody note of 3/8 s ends near 0.32
    // of its level.
    voice.decay = std::exp(-3.0 / format_.sampleRate);
    voice.level = level;
}

double MusicSignal::voiceSample(Voice& voice) {
    double sum = 0;
    for (int k = 0; k < 4; ++k) {
        Partial& p = voice.partials[k];
        const double c = p.c * p.stepC - p.s * p.stepS;
        const double s = p.c * p.stepS + p.s * p.stepC;
        p.c = c;
        p.s = s;
        sum += s / (k + 1);
    }
    voice.envelope *= voice.decay;
    return sum * voice.envelope * voice.level;
}

void MusicSignal::next(uint32_t frames, std::vector<int32_t>& interleaved) {
    interleaved.resize(static_cast<size_t>(frames) * format_.channels);
    const double top = fullScale_;
    for (uint32_t i = 0; i < frames; ++i, ++frame_) {
        if (frame_ % noteLength_ == 0) {
            melodyState_ = melodyState_ * 1103515245u + 12345u;
            const int step = kScale[(melodyState_ >> 16) % 10];
            startNote(melody_, 440.0 * std::pow(2.0, step / 12.0), 0.30);
            // The bass changes on every fourth melody note and draws on the first five scale
            // steps, one octave.
            if (frame_ % (noteLength_ * 4) == 0) {
                const int bassStep = kScale[(melodyState_ >> 24) % 5];
                startNote(bass_, 110.0 * std::pow(2.0, bassStep / 12.0), 0.35);
            }
        }
        const double m = voiceSample(melody_);
        const double b = voiceSample(bass_);
        const double mix[2] = {0.8 * m + 0.6 * b, 0.5 * m + 0.7 * b};
        for (uint32_t ch = 0; ch < format_.channels; ++ch) {
            // Channels after the first share the second mix. The voices alone stay below 0.94 of
            // full scale on the left: 0.8 * 0.625 + 0.6 * 0.73.
            const double v = mix[ch == 0 ? 0 : 1] * top + noise();
            interleaved[static_cast<size_t>(i) * format_.channels + ch] =
                static_cast<int32_t>(std::lround(std::clamp(v, -top - 1, top)));
        }
    }
}

}  // namespace bench
