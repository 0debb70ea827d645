// The reference the plug-in is measured against: libFLAC's stream decoder on
// the same file with the plainest callbacks (read(2), lseek, fstat) and a
// write callback that only sums the samples so that the decoding cannot be
// optimised away. Built with the image's compiler flags. Over the project's
// libFLAC or the unchanged one; and, as the decode-only floor, with a write
// callback that only counts the samples.
#pragma once

#include <cstdint>

#include <FLAC/stream_decoder.h>

#include "bench/flac_api.h"

namespace bench {

class BareClient {
public:
    enum class Samples { Summed, Counted };
    explicit BareClient(const FlacDecoderApi& flac = projectFlac(), Samples samples = Samples::Summed)
        : flac_(flac), samples_(samples) {}
    ~BareClient();
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    // Opens the file and has libFLAC read its metadata.
    bool open(const char* path);
    // Decodes every remaining frame.
    bool decodeToEnd();
    // FLAC__stream_decoder_seek_absolute, which decodes the target frame.
    bool seekToSample(uint64_t sample);
    void close();

    // What the callbacks keep; their client data.
    struct State {
        int fd = -1;
        uint64_t samples = 0;     // sample instants written
        uint32_t checksum = 0;    // sum of every sample of every channel
        uint64_t bytesRead = 0;
        uint32_t sampleRate = 0;  // from STREAMINFO
    };
    const State& state() const { return state_; }

private:
    const FlacDecoderApi& flac_;
    Samples samples_;
    State state_;
    FLAC__StreamDecoder* decoder_ = nullptr;
};

}  // namespace bench
