/*
 * Drives libFLAC's stream decoder over one file with plain POSIX calls. open() gives the decoder
 * the callbacks below with the address of state_ as their client data, and decodeToEnd() and
 * seekToSample() then make libFLAC run them. The read, seek, tell and end callbacks share the
 * descriptor's own file offset, so no position is kept here. Decoding calls need an open() that
 * succeeded; after close() the counters can still be read.
 */
#include "bench/bare_client.h"

#include <FLAC/stream_decoder.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

namespace {

BareClient::State& self(void* clientData) { return *static_cast<BareClient::State*>(clientData); }

FLAC__StreamDecoderReadStatus readFile(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                       void* clientData) {
    BareClient::State& c = self(clientData);
    // A zero-byte request can make no progress. Without this test read() would answer 0 and the
    // decoder would take that for the end of the file.
    if (*bytes == 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    const ssize_t got = read(c.fd, buffer, *bytes);
    if (got < 0) {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    *bytes = static_cast<size_t>(got);
    c.bytesRead += static_cast<uint64_t>(got);
    return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus seekFile(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* clientData) {
    return lseek(self(clientData).fd, static_cast<off_t>(offset), SEEK_SET) < 0
               ? FLAC__STREAM_DECODER_SEEK_STATUS_ERROR
               : FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus tellFile(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* clientData) {
    const off_t at = lseek(self(clientData).fd, 0, SEEK_CUR);
    if (at < 0) return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
    *offset = static_cast<FLAC__uint64>(at);
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus lengthOfFile(const FLAC__StreamDecoder*, FLAC__uint64* length, void* clientData) {
    struct stat st {};
    if (fstat(self(clientData).fd, &st) != 0) return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
    *length = static_cast<FLAC__uint64>(st.st_size);
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

// A failed lseek or fstat counts as the end, because this callback has no error status to return.
FLAC__bool atEndOfFile(const FLAC__StreamDecoder*, void* clientData) {
    const int fd = self(clientData).fd;
    struct stat st {};
    const off_t at = lseek(fd, 0, SEEK_CUR);
    return at < 0 || fstat(fd, &st) != 0 || at >= st.st_size;
}

FLAC__StreamDecoderWriteStatus touchSamples(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                            const FLAC__int32* const buffer[], void* clientData) {
    BareClient::State& c = self(clientData);
    // Summed in a local because c.checksum may alias the samples and could otherwise need a store
    // on every pass. Unsigned arithmetic wraps: a sample of -1 adds 0xFFFFFFFF, which takes one
    // off the sum.
    uint32_t sum = c.checksum;
    const uint32_t n = frame->header.blocksize;
    for (uint32_t ch = 0; ch < frame->header.channels; ++ch) {
        const FLAC__int32* samples = buffer[ch];
        for (uint32_t i = 0; i < n; ++i) sum += static_cast<uint32_t>(samples[i]);
    }
    c.checksum = sum;
    // Counts instants, not channel values: a stereo block of 4096 adds 4096 here but 8192 values
    // to the checksum.
    c.samples += n;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// The decode-only floor: libFLAC's work and nothing more.
FLAC__StreamDecoderWriteStatus countSamples(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                            const FLAC__int32* const[], void* clientData) {
    self(clientData).samples += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void keepRate(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* clientData) {
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO) self(clientData).sampleRate = metadata->data.stream_info.sample_rate;
}

// libFLAC refuses to initialise a decoder without an error callback, so an empty one is supplied.
void ignoreError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

}  // namespace

BareClient::~BareClient() { close(); }

bool BareClient::open(const char* path) {
    // This forgets the old descriptor without closing it, so an open client needs close() first.
    // After a failure below, what was already acquired waits for close() or the destructor.
    state_ = State{};
    state_.fd = ::open(path, O_RDONLY);
    if (state_.fd < 0) return false;
    decoder_ = flac_.create();
    if (!decoder_) return false;
    if (flac_.initStream(decoder_, readFile, seekFile, tellFile, lengthOfFile, atEndOfFile,
                         samples_ == Samples::Summed ? touchSamples : countSamples, keepRate, ignoreError,
                         &state_) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;
    return flac_.untilEndOfMetadata(decoder_);
}

bool BareClient::decodeToEnd() { return flac_.untilEndOfStream(decoder_); }

bool BareClient::seekToSample(uint64_t sample) { return flac_.seekAbsolute(decoder_, sample); }

// Each resource is marked as gone once released, so calling this again, or from the destructor
// afterwards, does nothing.
void BareClient::close() {
    if (decoder_) {
        flac_.finish(decoder_);
        flac_.destroy(decoder_);
        decoder_ = nullptr;
    }
    if (state_.fd >= 0) {
        ::close(state_.fd);
        state_.fd = -1;
    }
}

}  // namespace bench
