#include "stream/decoder_progress.h"

bool decoderCanProgress(const FLAC__StreamDecoder* decoder) {
    switch (FLAC__stream_decoder_get_state(decoder)) {
        case FLAC__STREAM_DECODER_END_OF_STREAM:
        case FLAC__STREAM_DECODER_ABORTED:
        case FLAC__STREAM_DECODER_SEEK_ERROR:
            return false;
        default:
            return true;
    }
}
