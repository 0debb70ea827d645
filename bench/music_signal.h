// A deterministic music-like test signal: two voices of harmonic notes
// with decaying envelopes, mixed differently into each channel, over a low
// noise floor. The same parameters give the same samples on every run.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

struct SignalFormat {
    uint32_t sampleRate = 44100;
    uint32_t channels = 2;
    uint32_t bitsPerSample = 16;
};

class MusicSignal {
public:
    explicit MusicSignal(const SignalFormat& format);
    // The next `frames` sample instants, interleaved, as libFLAC's encoder
    // takes them.
    void next(uint32_t frames, std::vector<int32_t>& interleaved);

private:
    struct Partial {
        double c = 0, s = 0;          // oscillator state
        double stepC = 1, stepS = 0;  // rotation per sample
    };
    struct Voice {
        Partial partials[4];
        double envelope = 0;
        double decay = 1;
        double level = 0;
    };
    void startNote(Voice& voice, double frequency, double level);
    double voiceSample(Voice& voice);
    double noise();
    uint32_t random();

    SignalFormat format_;
    uint64_t frame_ = 0;
    uint32_t noteLength_;
    uint32_t rng_ = 0x9E3779B9u;
    uint32_t melodyState_ = 12345u;
    Voice melody_, bass_;
    double fullScale_;
    double noiseLevel_;
};

}  // namespace bench
