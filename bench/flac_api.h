// The stream decoder calls the bare client makes, as a table, so that one
// client runs over either build of libFLAC linked into the driver: the
// project's, and the distribution's unchanged one (its symbols prefixed
// ref_), the yardstick.
#pragma once

#include <FLAC/stream_decoder.h>

namespace bench {

struct FlacDecoderApi {
    FLAC__StreamDecoder* (*create)();
    void (*destroy)(FLAC__StreamDecoder*);
    FLAC__StreamDecoderInitStatus (*initStream)(FLAC__StreamDecoder*, FLAC__StreamDecoderReadCallback,
                                                FLAC__StreamDecoderSeekCallback, FLAC__StreamDecoderTellCallback,
                                                FLAC__StreamDecoderLengthCallback, FLAC__StreamDecoderEofCallback,
                                                FLAC__StreamDecoderWriteCallback, FLAC__StreamDecoderMetadataCallback,
                                                FLAC__StreamDecoderErrorCallback, void*);
    FLAC__bool (*untilEndOfMetadata)(FLAC__StreamDecoder*);
    FLAC__bool (*untilEndOfStream)(FLAC__StreamDecoder*);
    FLAC__bool (*seekAbsolute)(FLAC__StreamDecoder*, FLAC__uint64);
    FLAC__bool (*finish)(FLAC__StreamDecoder*);
};

const FlacDecoderApi& projectFlac();
// Null when the driver was built without the unchanged library.
const FlacDecoderApi* referenceFlac();

}  // namespace bench
