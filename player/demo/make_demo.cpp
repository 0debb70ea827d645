// Writes the player's built-in demo: a few seconds of a small plucked
// melody over a bass line, 44.1 kHz 16-bit stereo, encoded with libFLAC,
// with tags whose UTF-8 text goes beyond ASCII.
#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr unsigned kRate = 44100;
constexpr unsigned kChannels = 2;
constexpr unsigned kBits = 16;
constexpr double kSeconds = 4.0;
constexpr double kBeat = 0.25;  // seconds per melody note
constexpr double kPi = 3.14159265358979323846;

// Tags in UTF-8, as Vorbis comments store them.
const char* const kComments[] = {
    "TITLE=Canci\xC3\xB3n del b\xC3\xBAho",      // Canción del búho
    "ARTIST=Zo\xC3\xAB M\xC3\xBCller",            // Zoë Müller
    "ALBUM=D\xC3\xA9monstration \xC3\xA0 Kestrel",  // Démonstration à Kestrel
    "DATE=2008",
};

// MIDI note numbers; 0 is a rest.
const int kMelody[] = {64, 67, 69, 67, 64, 62, 60, 62, 64, 64, 67, 0, 69, 71, 72, 0};
const int kBass[] = {36, 33, 29, 31};

// sin(2π · cycles) for cycles ≥ 0, by a short series after folding the
// phase into [-π/2, π/2]. The C library's sin is not used: under the
// PowerPC emulator it executes an instruction the emulated processor lacks.
double sineOfCycles(double cycles) {
    double phase = cycles - static_cast<double>(static_cast<int64_t>(cycles));  // [0, 1)
    if (phase >= 0.5) phase -= 1.0;
    double x = phase * 2 * kPi;
    if (x > kPi / 2) x = kPi - x;
    if (x < -kPi / 2) x = -kPi - x;
    const double x2 = x * x;
    return x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42 * (1 - x2 / 72))));
}

double frequencyOf(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A plucked tone: a few harmonics under a quick attack and an exponential decay.
double pluck(double frequency, double t) {
    if (t < 0) return 0;
    const double envelope = std::min(1.0, t / 0.005) * std::exp(-t * 5.0);
    double sum = 0;
    for (int h = 1; h <= 4; ++h) sum += sineOfCycles(frequency * h * t) / (h * h);
    return envelope * sum;
}

double bass(double frequency, double t, double length) {
    const double envelope = std::min(1.0, t / 0.02) * std::min(1.0, (length - t) / 0.05);
    return envelope * (sineOfCycles(frequency * t) + 0.3 * sineOfCycles(2 * frequency * t));
}

std::vector<FLAC__int32> synthesise() {
    const unsigned frames = static_cast<unsigned>(kSeconds * kRate);
    std::vector<FLAC__int32> pcm(size_t{frames} * kChannels);
    const int melodyNotes = sizeof kMelody / sizeof kMelody[0];
    const int bassNotes = sizeof kBass / sizeof kBass[0];
    const double bassLength = kSeconds / bassNotes;
    for (unsigned i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const int step = std::min(melodyNotes - 1, static_cast<int>(t / kBeat));
        double melody = 0;
        // The note that sounds now and the tail of the one before.
        for (int n = std::max(0, step - 1); n <= step; ++n)
            if (kMelody[n] != 0) melody += pluck(frequencyOf(kMelody[n]), t - n * kBeat);
        const int b = std::min(bassNotes - 1, static_cast<int>(t / bassLength));
        const double low = bass(frequencyOf(kBass[b]), t - b * bassLength, bassLength);
        const double fade = std::min(1.0, (kSeconds - t) / 0.3);
        const double left = fade * (0.45 * melody + 0.25 * low);
        const double right = fade * (0.30 * melody + 0.35 * low);
        pcm[2 * i] = static_cast<FLAC__int32>(std::lround(std::clamp(left, -1.0, 1.0) * 32000));
        pcm[2 * i + 1] = static_cast<FLAC__int32>(std::lround(std::clamp(right, -1.0, 1.0) * 32000));
    }
    return pcm;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.flac\n", argv[0]);
        return 2;
    }
    const std::vector<FLAC__int32> pcm = synthesise();
    const unsigned frames = static_cast<unsigned>(pcm.size() / kChannels);

    FLAC__StreamMetadata* tags = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    for (const char* comment : kComments) {
        FLAC__StreamMetadata_VorbisComment_Entry entry;
        entry.entry = reinterpret_cast<FLAC__byte*>(const_cast<char*>(comment));
        entry.length = static_cast<FLAC__uint32>(std::char_traits<char>::length(comment));
        FLAC__metadata_object_vorbiscomment_append_comment(tags, entry, /*copy=*/true);
    }

    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    bool ok = encoder != nullptr && FLAC__stream_encoder_set_channels(encoder, kChannels) &&
              FLAC__stream_encoder_set_bits_per_sample(encoder, kBits) &&
              FLAC__stream_encoder_set_sample_rate(encoder, kRate) &&
              FLAC__stream_encoder_set_compression_level(encoder, 5) &&
              FLAC__stream_encoder_set_total_samples_estimate(encoder, frames) &&
              FLAC__stream_encoder_set_metadata(encoder, &tags, 1);
    ok = ok && FLAC__stream_encoder_init_file(encoder, argv[1], nullptr, nullptr) ==
                   FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    ok = ok && FLAC__stream_encoder_process_interleaved(encoder, pcm.data(), frames);
    ok = FLAC__stream_encoder_finish(encoder) && ok;
    FLAC__stream_encoder_delete(encoder);
    FLAC__metadata_object_delete(tags);
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
