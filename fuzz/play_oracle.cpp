/*
 * Decodes the whole input with libFLAC from memory and keeps the samples as packed 16-bit PCM to
 * compare the plug-in's output with. The constructor steps the decoder, while the callbacks read
 * the input, append samples and note irregularities in one Decode passed as client data.
 * Afterwards those notes decide whether the result can be used at all and whether it can also be
 * used after a seek.
 */
#include "fuzz/play_oracle.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>

#include "tests/fixtures/dither_model.h"

namespace fuzz {
namespace {

// More than the play target delivers after any one seek; longer streams
// get no oracle, which keeps its cost near the plug-in's own.
constexpr uint64_t kMostSamples = uint64_t{1} << 21;

// Borrows the input and the oracle's pcm_, and lives on the constructor's stack, so the decoder
// must be deleted before it goes.
struct Decode {
    const uint8_t* file = nullptr;
    size_t size = 0;
    size_t at = 0;
    bool error = false;
    uint32_t writesThisStep = 0;
    bool silenceFilled = false;
    uint64_t nextSample = 0;
    bool numberedInTurn = true;
    std::vector<uint8_t>* pcm = nullptr;
};

FLAC__StreamDecoderReadStatus readFile(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data) {
    auto& d = *static_cast<Decode*>(data);
    // Clamped to what is left; a read at the end gives 0 bytes, which is reported as the end of
    // the stream.
    const size_t n = std::min(*bytes, d.size - d.at);
    std::memcpy(buffer, d.file + d.at, n);
    d.at += n;
    *bytes = n;
    return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

// libFLAC needs this callback to answer FLAC__stream_decoder_get_decode_position, from which
// framesEnd comes.
FLAC__StreamDecoderTellStatus tellFile(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
    *offset = static_cast<Decode*>(data)->at;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__bool atEnd(const FLAC__StreamDecoder*, void* data) {
    const auto& d = *static_cast<Decode*>(data);
    return d.at >= d.size;
}

FLAC__StreamDecoderWriteStatus writeFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const buffer[], void* data) {
    auto& d = *static_cast<Decode*>(data);
    const FLAC__FrameHeader& header = frame->header;
    // pcm holds 4 bytes for each sample position, two channels of 16 bits. Aborting keeps the
    // decoder from reaching END_OF_STREAM, so applies_ becomes false.
    if (d.pcm->size() / 4 + header.blocksize > kMostSamples) return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    // One step decodes at most one frame of the file, so a second write within it is taken as
    // silence put in for missing frames.
    if (++d.writesThisStep > 1) d.silenceFilled = true;
    // A 4096-sample frame at 0 must be followed by one numbered 4096. With a gap or a jump, an
    // index into pcm would no longer be the sample's number in the stream.
    if (header.number.sample_number != d.nextSample) d.numberedInTurn = false;
    d.nextSample = header.number.sample_number + header.blocksize;

    // Channels beyond the second are dropped.
    const uint32_t kept = std::min(header.channels, 2u);
    std::vector<std::vector<int32_t>> samples(kept);
    for (uint32_t c = 0; c < kept; ++c) samples[c].assign(buffer[c], buffer[c] + header.blocksize);
    const auto packed = fixtures::reducedPcm(samples, header.bits_per_sample,
                                             {{header.number.sample_number, header.blocksize}},
                                             header.number.sample_number);
    d.pcm->insert(d.pcm->end(), packed.begin(), packed.end());
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void noteError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
    static_cast<Decode*>(data)->error = true;
}

}  // namespace

PlayOracle::PlayOracle(const uint8_t* file, size_t size) {
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr) return;
    Decode d;
    d.file = file;
    d.size = size;
    d.pcm = &pcm_;
    // As the plug-in has it, so that libFLAC reads the same blocks.
    FLAC__stream_decoder_set_metadata_respond(decoder, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    bool ok = FLAC__stream_decoder_init_stream(decoder, readFile, nullptr, tellFile, nullptr, atEnd, writeFrame,
                                               nullptr, noteError, &d) == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    // Where the last frame written ends: the frames fill the file when that
    // is its end.
    FLAC__uint64 framesEnd = 0;
    // Every step reads a byte at least, or ends the stream.
    for (size_t steps = 0; ok && !d.error && FLAC__stream_decoder_get_state(decoder) != FLAC__STREAM_DECODER_END_OF_STREAM;
         ++steps) {
        if (steps > size + 16) ok = false;
        d.writesThisStep = 0;
        ok = FLAC__stream_decoder_process_single(decoder);
        FLAC__uint64 position = 0;
        // Only steps that wrote samples move framesEnd, so metadata does not count and bytes after
        // the last frame leave it short of size.
        if (d.writesThisStep > 0 && FLAC__stream_decoder_get_decode_position(decoder, &position)) framesEnd = position;
    }
    // One reported error is enough to rule the oracle out, even if libFLAC went on to the end.
    applies_ = ok && !d.error && FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_END_OF_STREAM;
    // Seeking needs more than a clean decode: samples numbered without a break, none made up, and
    // frames that reach the file's last byte.
    followsSeeks_ = d.numberedInTurn && !d.silenceFilled && framesEnd == size;
    FLAC__stream_decoder_delete(decoder);
}

}  // namespace fuzz
