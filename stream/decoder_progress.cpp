#include "stream/decoder_progress.h"

// Every state is named, so that a state a later libFLAC adds is reported by
// the compiler (-Wswitch) instead of being taken for one of these.
bool decoderCanProgress(const FLAC__StreamDecoder* decoder) {
    switch (FLAC__stream_decoder_get_state(decoder)) {
        case FLAC__STREAM_DECODER_SEARCH_FOR_METADATA:
        case FLAC__STREAM_DECODER_READ_METADATA:
        case FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC:
        case FLAC__STREAM_DECODER_READ_FRAME:
            return true;
        case FLAC__STREAM_DECODER_END_OF_STREAM:
        case FLAC__STREAM_DECODER_OGG_ERROR:
        case FLAC__STREAM_DECODER_SEEK_ERROR:
        case FLAC__STREAM_DECODER_ABORTED:
        case FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR:
        case FLAC__STREAM_DECODER_UNINITIALIZED:
            return false;
    }
    return false;
}
