#include "stream/first_frame.h"

#include "stream/decoder_progress.h"
#include "stream/handle_access.h"

void decodeFirstFrame(StreamHandle* handle, bool lastCallSucceeded) {
    FLAC__StreamDecoder* decoder = decoderOf(handle);
    bool succeeded = lastCallSucceeded;
    while (succeeded && handle->errorFlag.get() == 0 && decoderCanProgress(decoder)) {
        const uint64_t positionBefore = handle->readPosition;
        const FLAC__StreamDecoderState stateBefore = FLAC__stream_decoder_get_state(decoder);
        succeeded = FLAC__stream_decoder_process_single(decoder);
        if (frameBufferOf(handle) != nullptr) return;
        // A call that neither read nor changed the decoder's state would
        // give the same result again.
        if (handle->readPosition.get() == positionBefore &&
            FLAC__stream_decoder_get_state(decoder) == stateBefore)
            return;
    }
}
