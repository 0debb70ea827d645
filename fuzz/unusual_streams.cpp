#include "fuzz/unusual_streams.h"

#include <FLAC/stream_encoder.h>

#include <memory>
#include <stdexcept>

#include "tests/fixtures/file_bytes.h"
#include "tests/fixtures/flac_writer.h"

namespace fuzz {
namespace {

fixtures::FlacSpec shape(uint32_t rate, uint32_t channels, uint32_t bits, uint64_t frames, uint32_t block,
                         fixtures::SignalKind signal = fixtures::SignalKind::Music) {
    fixtures::FlacSpec spec;
    spec.sampleRate = rate;
    spec.channels = channels;
    spec.bitsPerSample = bits;
    spec.frames = frames;
    spec.blockSize = block;
    spec.signal = signal;
    return spec;
}

std::vector<std::pair<const char*, fixtures::FlacSpec>> fixtureShapes() {
    using fixtures::SignalKind;
    std::vector<std::pair<const char*, fixtures::FlacSpec>> shapes = {
        {"depth-4-stereo", shape(8000, 2, 4, 3000, 1152)},
        {"depth-7-mono", shape(11025, 1, 7, 3000, 576)},
        {"depth-12-stereo", shape(22050, 2, 12, 3000, 1024)},
        {"depth-15-stereo-noise", shape(32000, 2, 15, 2000, 1000, SignalKind::Noise)},
        {"depth-20-stereo", shape(48000, 2, 20, 3000, 1152)},
        {"depth-24-wasted-bits", shape(96000, 2, 24, 3000, 1024, SignalKind::MusicLowBitsZero)},
        {"depth-24-music-then-silence", shape(2000, 2, 24, 4000, 1536, SignalKind::MusicThenSilence)},
        {"depth-32-stereo", shape(44100, 2, 32, 2000, 1024)},
        {"depth-32-extremes", shape(44100, 2, 32, 1500, 512, SignalKind::Extremes)},
        {"rate-1hz-block-16", shape(1, 2, 16, 200, 16)},
        {"rate-655350-block-65535", shape(655350, 2, 16, 70000, 65535, SignalKind::OneStepSine)},
        {"eight-channels", shape(8000, 8, 16, 2000, 1024)},
    };
    auto variable20 = shape(1000, 2, 20, 5000, 0);
    variable20.blockSizes = {1, 4608, 17, 333, 2000};
    shapes.push_back({"variable-20bit", variable20});
    auto variable12 = shape(3000, 1, 12, 6000, 0, SignalKind::Extremes);
    variable12.blockSizes = {4096, 16, 1152};
    variable12.stateTotalSamples = false;
    shapes.push_back({"variable-12bit-no-total", variable12});
    auto variableLong = shape(44100, 1, 8, 65635, 0, SignalKind::Silence);
    variableLong.blockSizes = {65535, 100};
    shapes.push_back({"variable-65535", variableLong});
    // The first frame after 20 KiB of metadata: beyond a short run's 16 KiB.
    auto late = shape(4000, 2, 16, 4000, 1152);
    late.paddingBytes = 12 * 1024;
    late.pictureBytes = 8 * 1024;
    late.seekTable = true;
    late.comments = {"TITLE=Late", "ARTIST=Frames"};
    shapes.push_back({"frames-after-20k-metadata", late});
    return shapes;
}

// Pairs of channels that make each stereo decorrelation mode the cheapest
// in turn, segment by segment: the same signal in both (a side of zero),
// one opposite the other (a mid of zero), one a little off the other, and
// two unrelated ones.
// A triangle wave of `period` samples between -amplitude and +amplitude:
// integers only, so that both targets make the same seeds.
int32_t triangle(uint32_t i, uint32_t period, int32_t amplitude) {
    const int64_t phase = i % period;
    const int64_t half = period / 2;
    const int64_t rising = phase < half ? phase : period - phase;
    return static_cast<int32_t>((rising * 2 - half) * amplitude / half);
}

std::vector<std::vector<int32_t>> decorrelationSignal(uint32_t bits, uint32_t frames) {
    std::vector<std::vector<int32_t>> channels(2, std::vector<int32_t>(frames));
    const int32_t full = int32_t{1} << (bits - 2);
    uint32_t random = 12345;
    const auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return static_cast<int32_t>(random >> 8) - (1 << 23);
    };
    constexpr uint32_t kSegment = 1024;
    for (uint32_t i = 0; i < frames; ++i) {
        const int32_t base = triangle(i, 203, full / 2) + triangle(i, 47, full / 4);
        const int32_t small = (next() >> 20) * (1 << (bits - 16));  // the same share of every depth
        int32_t left = base;
        int32_t right = base;
        switch ((i / kSegment) % 5) {
            case 0: break;                                           // left = right
            case 1: right = -base; break;                            // left = -right
            case 2: right = base + small; break;                     // nearly the same
            case 3: left = base + small * 64; right = small; break;  // the right one quiet
            case 4: right = triangle(i, 13, full / 2 + full / 4); break;  // unrelated
        }
        channels[0][i] = left;
        channels[1][i] = right;
    }
    return channels;
}

struct EncoderDeleter {
    void operator()(FLAC__StreamEncoder* e) const { FLAC__stream_encoder_delete(e); }
};

FLAC__StreamEncoderWriteStatus collect(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t,
                                       uint32_t, void* data) {
    auto& out = *static_cast<std::vector<uint8_t>*>(data);
    out.insert(out.end(), buffer, buffer + bytes);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// libFLAC's encoder at its most thorough, trying every stereo mode on
// every frame. Written in one pass, so STREAMINFO keeps the estimate of
// the length and no frame sizes or MD5.
std::vector<uint8_t> encodeDecorrelated(uint32_t bits, uint32_t frames, uint32_t block) {
    const auto channels = decorrelationSignal(bits, frames);
    std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> encoder(FLAC__stream_encoder_new());
    FLAC__StreamEncoder* e = encoder.get();
    if (e == nullptr) throw std::runtime_error("no libFLAC encoder");
    FLAC__stream_encoder_set_channels(e, 2);
    FLAC__stream_encoder_set_bits_per_sample(e, bits);
    FLAC__stream_encoder_set_sample_rate(e, 44100);
    FLAC__stream_encoder_set_compression_level(e, 8);
    FLAC__stream_encoder_set_do_mid_side_stereo(e, true);
    FLAC__stream_encoder_set_loose_mid_side_stereo(e, false);
    FLAC__stream_encoder_set_streamable_subset(e, false);
    FLAC__stream_encoder_set_blocksize(e, block);
    FLAC__stream_encoder_set_total_samples_estimate(e, frames);
    std::vector<uint8_t> out;
    if (FLAC__stream_encoder_init_stream(e, collect, nullptr, nullptr, nullptr, &out) !=
        FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        throw std::runtime_error("libFLAC refuses the decorrelation settings");
    const FLAC__int32* pointers[2] = {channels[0].data(), channels[1].data()};
    if (!FLAC__stream_encoder_process(e, pointers, frames) || !FLAC__stream_encoder_finish(e))
        throw std::runtime_error("libFLAC could not encode the decorrelation signal");
    return out;
}

}  // namespace

std::vector<NamedStream> unusualStreams(const std::string& scratch) {
    std::vector<NamedStream> streams;
    for (const auto& [name, spec] : fixtureShapes()) {
        fixtures::writeFlac(scratch, spec);
        streams.push_back({name, fixtures::readFile(scratch)});
    }
    for (uint32_t bits : {16u, 24u, 32u})
        streams.push_back({"decorrelation-" + std::to_string(bits) + "bit", encodeDecorrelated(bits, 5 * 1024, 512)});
    return streams;
}

}  // namespace fuzz
